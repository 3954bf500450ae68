#include "record_io/number_format.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "record_io/exact_decimal.h"

namespace lpplot {

namespace {

constexpr int kLabelDigits = 3;
constexpr std::size_t kLabelWidth = 9;
constexpr int kFreeDecimals = 6;

// Writes the `count` digits of `digits` (which has at most `count`), most
// significant first, and returns the end.
char* put_digits(char* out, std::uint32_t digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  return out + count;
}

// The exponent's sign and magnitude, with at least two digits.
char* put_exponent(char* out, int exponent) {
  *out++ = exponent < 0 ? '-' : '+';
  const auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
  return put_digits(out, magnitude, magnitude >= 100 ? (magnitude >= 1000 ? 4 : 3) : 2);
}

// "00" "01" ... "99": two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The eight digits of `value` (below 10^8), leading zeros included, as the
// bytes of a word, the first digit in its lowest byte. The halves
// value / 10^4 and value % 10^4 go to the two 32-bit lanes, each lane's
// hundreds and rest to 16-bit lanes, and each of those to its tens and
// units in bytes. Every step divides by a multiplication that is exact
// for its lane's range (x * 10486 >> 20 = x / 100 for x < 10^4 and
// x * 103 >> 10 = x / 10 for x < 100, checked below), every product stays
// inside its own lane, and the masks drop what a higher lane's product
// shifts in, so no digit sees another lane.
constexpr std::uint64_t eight_digit_text(std::uint32_t value) {
  const std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007F;
  const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
  return digits | 0x3030303030303030;
}

constexpr bool lane_divisions_are_exact() {
  for (std::uint64_t x = 0; x < 10000; ++x) {
    if (((x * 10486) >> 20) != x / 100) return false;
  }
  for (std::uint64_t x = 0; x < 100; ++x) {
    if (((x * 103) >> 10) != x / 10) return false;
  }
  return true;
}
static_assert(lane_divisions_are_exact());
static_assert(eight_digit_text(12345678) == 0x3837363534333231);
static_assert(eight_digit_text(99999999) == 0x3939393939393939);
static_assert(eight_digit_text(0) == 0x3030303030303030);

constexpr std::uint64_t kBlankWord = 0x2020202020202020;
constexpr std::uint64_t kZeroWord = 0x3030303030303030;

// Writes the bytes of `word` to out[0..8), its lowest byte first.
void put_word(char* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(word >> (8 * i));
  }
}

std::string_view non_finite_name(bool is_nan, bool negative) {
  if (is_nan) return "NaN";
  return negative ? "-Infinity" : "Infinity";
}

std::string right_aligned(std::string_view text, std::size_t width) {
  std::string field(width > text.size() ? width - text.size() : 0, ' ');
  field += text;
  return field;
}

// The label text from its rounded digits. An exponent of three digits, which
// only an extended value can reach, takes the place of the letter E so that
// the field keeps its 9 characters; beyond that the field is filled with '*'.
std::string label_field(bool negative, RoundedDecimal rounded) {
  const int magnitude = rounded.exponent < 0 ? -rounded.exponent : rounded.exponent;
  if (magnitude > 999) return std::string(kLabelWidth, '*');
  char text[kLabelWidth];
  char* out = text;
  *out++ = negative ? '-' : ' ';
  *out++ = '.';
  out = put_digits(out, rounded.digits, kLabelDigits);
  if (magnitude < 100) *out++ = 'E';
  out = put_exponent(out, rounded.exponent);
  return std::string(text, static_cast<std::size_t>(out - text));
}

}  // namespace

std::string format_exponent_field(float value) {
  if (!std::isfinite(value)) {
    return right_aligned(non_finite_name(std::isnan(value), std::signbit(value)), kLabelWidth);
  }
  // Negative zero is printed like zero, with no sign.
  const bool negative = value < 0;
  return label_field(negative, round_decimal(std::fabs(value), kLabelDigits));
}

std::string format_exponent_field(Extended value) {
  if (!is_finite(value)) {
    return right_aligned(non_finite_name(is_nan(value), sign_bit(value)), kLabelWidth);
  }
  // A value that a float holds takes the float's road, so both agree by
  // construction; the range test keeps the narrowing well defined.
  if (absolute(value) <= std::numeric_limits<float>::max()) {
    const auto narrow = static_cast<float>(value);
    if (static_cast<Extended>(narrow) == value) return format_exponent_field(narrow);
  }
  return label_field(value < 0, round_decimal(value, kLabelDigits));
}

void put_free_real_field_spilling(float value, char* field) {
  // Whole words: the blanks, the digits and the decimals may run past the
  // field's end, which the contract allows, and later words overwrite what
  // earlier ones wrote past the place they fill.
  put_word(field, kBlankWord);
  put_word(field + 8, kBlankWord);
  char* const end = field + kFreeRealWidth;

  if (!std::isfinite(value)) {
    const std::string_view name = non_finite_name(std::isnan(value), std::signbit(value));
    std::memcpy(end - name.size(), name.data(), name.size());
    return;
  }

  const float magnitude = std::fabs(value);
  const RoundedDecimal rounded = round_to_seven_digits(magnitude);
  // The rounded digits and an eighth digit 0: digits past the 7th
  // significant one are written as '0'.
  const std::uint64_t digits = eight_digit_text(rounded.digits * 10);

  // The form follows the value before rounding; the digits before the point
  // follow the rounded value, whose exponent a carry may have raised. No
  // float below 10^7 rounds up to it (the largest is 9999999), so the fixed
  // form has 1 to 7 integer digits and the text at most 15 characters.
  const bool negative = value < 0;
  if (magnitude >= 1.0f && magnitude < 1e7f) {
    const int integer_digits = rounded.exponent;
    char* out = end - (integer_digits + 1 + kFreeDecimals);
    if (negative) out[-1] = '-';
    // The integer digits, then the point over the first of the rest, then
    // the decimals: the digits after the integer ones, zeros after them.
    const int shift = 8 * integer_digits;
    put_word(out, digits);
    out[integer_digits] = '.';
    put_word(out + integer_digits + 1, (digits >> shift) | (kZeroWord << (64 - shift)));
  } else {
    // d.ddddddE+xx: a float's decimal exponent always has two digits.
    char* out = end - 12;
    if (negative) out[-1] = '-';
    out[0] = static_cast<char>(digits & 0xFF);
    out[1] = '.';
    put_word(out + 2, digits >> 8);
    out[8] = 'E';
    const int exponent = rounded.digits == 0 ? 0 : rounded.exponent - 1;
    out[9] = exponent < 0 ? '-' : '+';
    const auto shown = static_cast<std::size_t>(exponent < 0 ? -exponent : exponent);
    std::memcpy(out + 10, &kDigitPairs[2 * shown], 2);
  }
}

void put_free_real_field(float value, char* field) {
  char text[kFreeRealWidth + kFreeRealSpill];
  put_free_real_field_spilling(value, text);
  std::memcpy(field, text, kFreeRealWidth);
}

std::string format_free_real(float value) {
  char field[kFreeRealWidth];
  put_free_real_field(value, field);
  const std::string_view text(field, kFreeRealWidth);
  return std::string(text.substr(text.find_first_not_of(' ')));
}

}  // namespace lpplot
