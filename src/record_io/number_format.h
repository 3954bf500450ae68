// The two renderings of a 4-byte real that the program prints. Both are
// decided from the exact decimal value of the float, rounding halves away
// from zero, so every float has exactly one rendering.
#ifndef LPPLOT_RECORD_IO_NUMBER_FORMAT_H_
#define LPPLOT_RECORD_IO_NUMBER_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/extended.h"
#include "base/library_compat.h"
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
// a string. (`field` is a sink: the caller's record, formed in place, so
// that a table's thousands of fields cost no string each.)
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
  const std::uint64_t high = value / 10000;
  const std::uint64_t halves =
      (std::uint64_t{value} << 32) - high * ((std::uint64_t{10000} << 32) - 1);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007F;
  const std::uint64_t pairs = (halves << 16) - hundreds * ((100 << 16) - 1);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  const std::uint64_t digits = (pairs << 8) - tens * ((10 << 8) - 1);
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

// Writes the field from the sign character ('-' or ' '), the form (fixed
// for 1 <= |value| < 10^7), the text of the seven rounded digits and an
// eighth '0' (eight_digit_text's layout), and the rounded decimal exponent
// (0.d1 .. d7 * 10^exponent; 1 for zero). Spills as the field may.
inline void put_free_real_text(char* field, char sign, bool fixed, std::uint64_t digits,
                               int exponent) {
  constexpr std::uint64_t kBlankWord = 0x2020202020202020;
  constexpr std::uint64_t kZeroWord = 0x3030303030303030;
  constexpr std::size_t kDecimals = 6;
  // Whole words: the blanks, the digits and the decimals may run past the
  // field's end, which the contract allows, and later words overwrite what
  // earlier ones wrote past the place they fill. The sign's place always
  // lies on a blank, so a blank sign may be written too.
  put_word(field, kBlankWord);
  put_word(field + 8, kBlankWord);
  char* const end = field + kFreeRealWidth;
  if (fixed) {
    // The digits before the point follow the rounded value, whose exponent
    // a carry may have raised. No float below 10^7 rounds up to it (the
    // largest is 9999999), so there are 1 to 7 of them.
    const auto integer_digits = static_cast<std::size_t>(exponent);
    char* out = end - (integer_digits + 1 + kDecimals);
    out[-1] = sign;
    // The integer digits, then the point over the first of the rest, then
    // the decimals: the digits after the integer ones, zeros after them.
    const std::size_t shift = 8 * integer_digits;
    put_word(out, digits);
    out[integer_digits] = '.';
    put_word(out + integer_digits + 1, (digits >> shift) | (kZeroWord << (64 - shift)));
  } else {
    // d.ddddddE+xx: a float's decimal exponent always has two digits.
    char* out = end - 12;
    out[-1] = sign;
    out[0] = static_cast<char>(digits & 0xFF);
    out[1] = '.';
    put_word(out + 2, digits >> 8);
    const auto shown = static_cast<std::size_t>(exponent - 1 - kLowestExponent);
    std::memcpy(out + 8, kExponentTexts[shown].data(), 4);
  }
}

// The field of the values that leading_eight_digits has no road for: zero,
// subnormals, non-finite values and magnitudes far from 1.
void put_free_real_field_general(float value, char* field);

}  // namespace free_real_field_internal

inline void put_free_real_field_spilling(float value, char* field) {
  namespace internal = free_real_field_internal;
  constexpr std::uint32_t kOneBits = 0x3f800000;         // 1.0f
  constexpr std::uint32_t kTenMillionBits = 0x4b189680;  // 1e7f
  const LeadingDigits lead = leading_eight_digits(value);
  if (lead.digits == 0) [[unlikely]] {
    internal::put_free_real_field_general(value, field);
    return;
  }
  // Rounding to seven digits, halves away from zero: 5 added at the eighth
  // digit carries into the seventh exactly when the eighth is 5 or more,
  // and the eighth is then written as '0' (clearing its low four bits).
  // Only 99999995 and more carry past the first digit, to 1000000 with the
  // exponent one higher.
  std::uint32_t rounded = lead.digits + 5;
  int exponent = lead.exponent;
  if (rounded >= 100000000) [[unlikely]] {
    rounded = 10000000;
    ++exponent;
  }
  const std::uint64_t digits = internal::eight_digit_text(rounded) & ~(std::uint64_t{0x0F} << 56);
  // The form follows the value before rounding; the bits of magnitudes are
  // ordered as the magnitudes are. The value is not zero here, so its sign
  // bit is its sign.
  const std::uint32_t bits = bit_cast<std::uint32_t>(value);
  const std::uint32_t magnitude_bits = bits & 0x7fffffffu;
  internal::put_free_real_text(field, (bits >> 31) != 0 ? '-' : ' ',
                               magnitude_bits - kOneBits < kTenMillionBits - kOneBits, digits,
                               exponent);
}

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_NUMBER_FORMAT_H_
