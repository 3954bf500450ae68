#include "record_io/number_format.h"

#include <array>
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
constexpr int kFreeDigits = 7;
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

// Writes the 7 digits of `digits` (below 10^7), leading zeros included.
// digits * ceil(2^52 / 10^6) holds digits / 10^6 as a binary fraction with
// 52 bits after the point: its integer part is the first digit, and each
// multiplication of the fraction by 100 brings the next two digits above the
// point. The ceiling's excess, below 10^7 units of 2^-52 and 10^6 times that
// after the three multiplications, stays under one unit of the last digit
// (2^52 units), so every digit is exact.
void put_seven_digits(char* out, std::uint32_t digits) {
  constexpr int kPoint = 52;
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << kPoint) - 1;
  constexpr std::uint64_t kScale = ((std::uint64_t{1} << kPoint) + 999999) / 1000000;
  std::uint64_t t = digits * kScale;
  out[0] = static_cast<char>('0' + (t >> kPoint));
  for (int i = 1; i < 7; i += 2) {
    t = (t & kFraction) * 100;
    std::memcpy(out + i, &kDigitPairs[2 * (t >> kPoint)], 2);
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

void put_free_real_field(float value, char* field) {
  // The text is built right-aligned in `text`, whose last bytes leave room
  // for the whole-word copies below to run past the text's end.
  char text[kFreeRealWidth + 8];
  std::memset(text, ' ', kFreeRealWidth);
  char* const end = text + kFreeRealWidth;

  if (!std::isfinite(value)) {
    const std::string_view name = non_finite_name(std::isnan(value), std::signbit(value));
    std::memcpy(end - name.size(), name.data(), name.size());
    std::memcpy(field, text, kFreeRealWidth);
    return;
  }

  const float magnitude = std::fabs(value);
  const RoundedDecimal rounded = round_to_seven_digits(magnitude);
  // The rounded digits followed by zeros: digits past the 7th significant
  // one are written as '0'.
  char digits[16];
  put_seven_digits(digits, rounded.digits);
  std::memset(digits + kFreeDigits, '0', sizeof digits - kFreeDigits);

  // The form follows the value before rounding; the digits before the point
  // follow the rounded value, whose exponent a carry may have raised. No
  // float below 10^7 rounds up to it (the largest is 9999999), so the fixed
  // form has at most 7 integer digits and the text at most 15 characters.
  const bool negative = value < 0;
  if (magnitude >= 1.0f && magnitude < 1e7f) {
    const int integer_digits = rounded.exponent;
    char* out = end - (integer_digits + 1 + kFreeDecimals);
    if (negative) out[-1] = '-';
    // Eight bytes at a time: the point and the decimals overwrite what the
    // first copy wrote past the integer digits.
    std::memcpy(out, digits, 8);
    out[integer_digits] = '.';
    std::memcpy(out + integer_digits + 1, digits + integer_digits, 8);
  } else {
    // d.ddddddE+xx: a float's decimal exponent always has two digits.
    char* out = end - 12;
    if (negative) out[-1] = '-';
    out[0] = digits[0];
    out[1] = '.';
    std::memcpy(out + 2, digits + 1, 8);
    out[8] = 'E';
    const int exponent = rounded.digits == 0 ? 0 : rounded.exponent - 1;
    out[9] = exponent < 0 ? '-' : '+';
    const auto shown = static_cast<std::size_t>(exponent < 0 ? -exponent : exponent);
    std::memcpy(out + 10, &kDigitPairs[2 * shown], 2);
  }
  std::memcpy(field, text, kFreeRealWidth);
}

std::string format_free_real(float value) {
  char field[kFreeRealWidth];
  put_free_real_field(value, field);
  const std::string_view text(field, kFreeRealWidth);
  return std::string(text.substr(text.find_first_not_of(' ')));
}

}  // namespace lpplot
