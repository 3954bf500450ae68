// The two renderings of a 4-byte real that the program prints. Both are
// decided from the exact decimal value of the float, rounding halves away
// from zero, so every float has exactly one rendering.
#ifndef LPPLOT_RECORD_IO_NUMBER_FORMAT_H_
#define LPPLOT_RECORD_IO_NUMBER_FORMAT_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/extended.h"
#include "record_io/exact_decimal.h"

namespace lpplot {

// The 9-character label field of the plot page: no digit before the point,
// three digits after it, "E" and a signed two-digit exponent, right-aligned
// (" .123E+02", "-.123E+02", " .000E+00" for both zeros).
// Non-finite values give "Infinity", "-Infinity" or "NaN", right-aligned.
std::string format_exponent_field(float value);

// The same field for a value kept in extended precision because it does not
// fit a float (a plot label of data near the largest float). For a value that
// a float holds exactly the result equals format_exponent_field. Any finite
// value gives 9 characters: an exponent of three digits replaces the letter E
// (" .258+121"), and a value whose exponent needs more gives "*********".
std::string format_exponent_field(Extended value);

// The width of a free-format real's field; no text is longer.
inline constexpr std::size_t kFreeRealWidth = 15;

// The free-format text of a real, 1 to 15 characters, not padded:
// "1.500000", "-2.500000", "1234567.000000" for 1 <= |value| < 10^7,
// otherwise "5.000000E-01", "0.000000E+00", "1.234568E+07".
// Non-finite values give "Infinity", "-Infinity" or "NaN".
std::string format_free_real(float value);

// The same text right-aligned in a field of kFreeRealWidth characters,
// blanks before it, written to field[0 .. kFreeRealWidth); nothing else is
// touched. This is the form a free-format statement needs, without building
// a string.
void put_free_real_field(float value, char* field);

// The bytes past a field that put_free_real_field_spilling may overwrite.
inline constexpr std::size_t kFreeRealSpill = 8;

// The same field, written faster: field[kFreeRealWidth ..
// kFreeRealWidth + kFreeRealSpill) must be writable too and may be left
// holding anything. For a field that something is written after; inline,
// because a table writes one for every value it lists.
inline void put_free_real_field_spilling(float value, char* field);

// What put_free_real_field_spilling needs inline; not for other callers.
namespace free_real_field_internal {

// The eight digits of `value` (below 10^8), leading zeros included, as the
// bytes of a word, the first digit in its lowest byte.
constexpr std::uint64_t eight_digit_text(std::uint32_t value) {
  const std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007F;
  const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
  return digits | 0x3030303030303030;
}

// Writes the bytes of `word` to out[0..8), its lowest byte first.
inline void put_word(char* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(word >> (8 * i));
  }
}

// "E-45" .. "E+38": the exponent part of the exponent form for every
// exponent a float's text can have, indexed by exponent - kLowestExponent.
inline constexpr int kLowestExponent = -45;
extern const std::array<std::array<char, 4>, 84> kExponentTexts;

// The field of a value that is not finite.
void put_non_finite_field(float value, char* field);

}  // namespace free_real_field_internal

inline void put_free_real_field_spilling(float value, char* field) {
  namespace internal = free_real_field_internal;
  constexpr std::uint64_t kBlankWord = 0x2020202020202020;
  constexpr std::uint64_t kZeroWord = 0x3030303030303030;
  constexpr std::uint32_t kOneBits = 0x3f800000;          // 1.0f
  constexpr std::uint32_t kTenMillionBits = 0x4b189680;  // 1e7f
  constexpr int kDecimals = 6;

  const std::uint32_t magnitude_bits = std::bit_cast<std::uint32_t>(value) & 0x7fffffffu;
  if (magnitude_bits >= 0x7f800000u) [[unlikely]] {
    internal::put_non_finite_field(value, field);
    return;
  }
  // Whole words: the blanks, the digits and the decimals may run past the
  // field's end, which the contract allows, and later words overwrite what
  // earlier ones wrote past the place they fill.
  internal::put_word(field, kBlankWord);
  internal::put_word(field + 8, kBlankWord);
  char* const end = field + kFreeRealWidth;
  const RoundedDecimal rounded = round_to_seven_digits(std::bit_cast<float>(magnitude_bits));
  // The rounded digits and an eighth digit 0: digits past the 7th
  // significant one are written as '0'.
  const std::uint64_t digits = internal::eight_digit_text(rounded.digits * 10);
  // Negative zero is printed like zero, with no sign; the blank written in
  // place of a sign falls on a blank.
  const char sign = value < 0 ? '-' : ' ';

  // The form follows the value before rounding (1 <= |value| < 10^7, read
  // from the bits, whose order is the magnitudes' order); the digits before
  // the point follow the rounded value, whose exponent a carry may have
  // raised. No float below 10^7 rounds up to it (the largest is 9999999),
  // so the fixed form has 1 to 7 integer digits and at most 15 characters.
  if (magnitude_bits - kOneBits < kTenMillionBits - kOneBits) {
    const int integer_digits = rounded.exponent;
    char* out = end - (integer_digits + 1 + kDecimals);
    out[-1] = sign;
    // The integer digits, then the point over the first of the rest, then
    // the decimals: the digits after the integer ones, zeros after them.
    const int shift = 8 * integer_digits;
    internal::put_word(out, digits);
    out[integer_digits] = '.';
    internal::put_word(out + integer_digits + 1, (digits >> shift) | (kZeroWord << (64 - shift)));
  } else {
    // d.ddddddE+xx: a float's decimal exponent always has two digits.
    char* out = end - 12;
    out[-1] = sign;
    out[0] = static_cast<char>(digits & 0xFF);
    out[1] = '.';
    internal::put_word(out + 2, digits >> 8);
    const int exponent = rounded.digits == 0 ? 0 : rounded.exponent - 1;
    std::memcpy(out + 8,
                internal::kExponentTexts[static_cast<std::size_t>(exponent - internal::kLowestExponent)]
                    .data(),
                4);
  }
}

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_NUMBER_FORMAT_H_
