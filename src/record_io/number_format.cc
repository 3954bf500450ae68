#include "record_io/number_format.h"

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
  if (!std::isfinite(value)) {
    return right_aligned(non_finite_name(std::isnan(value), std::signbit(value)), kLabelWidth);
  }
  // A value that a float holds takes the float's road, so both agree by
  // construction; the range test keeps the narrowing well defined.
  if (std::fabs(value) <= std::numeric_limits<float>::max()) {
    const auto narrow = static_cast<float>(value);
    if (static_cast<Extended>(narrow) == value) return format_exponent_field(narrow);
  }
  return label_field(value < 0, round_decimal(value, kLabelDigits));
}

std::string format_free_real(float value) {
  if (!std::isfinite(value))
    return std::string(non_finite_name(std::isnan(value), std::signbit(value)));

  const float magnitude = std::fabs(value);
  const RoundedDecimal rounded = round_decimal(magnitude, kFreeDigits);
  // The rounded digits followed by zeros: digits past the 7th significant
  // one are written as '0'.
  char digits[kFreeDigits + kFreeDecimals + 1];
  put_digits(digits, rounded.digits, kFreeDigits);
  std::memset(digits + kFreeDigits, '0', kFreeDecimals + 1);

  // Longest text: sign, 8 integer digits (a carry at 10^7, which no float
  // reaches), point, 6 decimals.
  char text[16];
  char* out = text;
  if (value < 0) *out++ = '-';

  // The form follows the value before rounding; the digits before the point
  // follow the rounded value, whose exponent a carry may have raised.
  if (magnitude >= 1.0f && magnitude < 1e7f) {
    const auto integer_digits = static_cast<std::size_t>(rounded.exponent);
    std::memcpy(out, digits, integer_digits);
    out += integer_digits;
    *out++ = '.';
    std::memcpy(out, digits + integer_digits, kFreeDecimals);
    out += kFreeDecimals;
  } else {
    *out++ = digits[0];
    *out++ = '.';
    std::memcpy(out, digits + 1, kFreeDigits - 1);
    out += kFreeDigits - 1;
    *out++ = 'E';
    out = put_exponent(out, rounded.digits == 0 ? 0 : rounded.exponent - 1);
  }
  return std::string(text, static_cast<std::size_t>(out - text));
}

}  // namespace lpplot
