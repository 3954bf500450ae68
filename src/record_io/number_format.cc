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

using free_real_field_internal::eight_digit_text;

// eight_digit_text: the halves value / 10^4 and value % 10^4 go to the two
// 32-bit lanes, each lane's hundreds and rest to 16-bit lanes, and each of
// those to its tens and units in bytes. Every step divides by a
// multiplication that is exact for its lane's range (x * 10486 >> 20 =
// x / 100 for x < 10^4 and x * 103 >> 10 = x / 10 for x < 100, checked
// below), every product stays inside its own lane, and the masks drop what a
// higher lane's product shifts in, so no digit sees another lane. Each split
// is one subtraction: for a lane holding x with quotient q = x / d below
// it, (x << w) - q * (d << w) + q = q + ((x - q * d) << w) puts the quotient
// in the lane and the remainder in the next one up; x << w still fits its
// lane, and the word as a whole is that exact sum, never negative, so the
// wrapping of the subtraction and the products across lanes cancels out.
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

namespace free_real_field_internal {

constexpr std::array<std::array<char, 4>, 84> exponent_texts() {
  std::array<std::array<char, 4>, 84> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int exponent = static_cast<int>(i) + kLowestExponent;
    const int shown = exponent < 0 ? -exponent : exponent;
    texts[i] = {'E', exponent < 0 ? '-' : '+', static_cast<char>('0' + shown / 10),
                static_cast<char>('0' + shown % 10)};
  }
  return texts;
}

constexpr std::array<std::array<char, 4>, 84> kExponentTexts = exponent_texts();

void put_free_real_field_general(float value, char* field) {
  if (!std::isfinite(value)) {
    std::memset(field, ' ', kFreeRealWidth);
    const std::string_view name = non_finite_name(std::isnan(value), std::signbit(value));
    std::memcpy(field + kFreeRealWidth - name.size(), name.data(), name.size());
    return;
  }
  const float magnitude = std::fabs(value);
  const RoundedDecimal rounded = round_to_seven_digits(magnitude);
  // Negative zero is printed like zero, with no sign.
  put_free_real_text(field, value < 0 ? '-' : ' ', magnitude >= 1.0f && magnitude < 1e7f,
                     eight_digit_text(rounded.digits * 10),
                     rounded.digits == 0 ? 1 : rounded.exponent);
}

}  // namespace free_real_field_internal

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
