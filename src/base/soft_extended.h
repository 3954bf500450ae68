// The x87 80-bit extended format in software: a sign, a 15-bit exponent and
// a 64-bit significand whose leading bit is explicit, every operation rounded
// to nearest with ties to even exactly as the x87 rounds with its precision
// control at 64 bits. Plots made with it are the same, byte for byte, as
// plots made with the x87's own `long double`, on any processor.
#ifndef LPPLOT_BASE_SOFT_EXTENDED_H_
#define LPPLOT_BASE_SOFT_EXTENDED_H_

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <type_traits>

namespace lpplot {

// A value type holding one extended value in the x87 memory layout. The
// conversions from float, double and every integer type are exact and
// implicit, like the built-in promotions; the conversions out of it are
// explicit. Each arithmetic operation gives the correctly rounded result in
// the extended format, gradual underflow and overflow to infinity included;
// an invalid operation gives the x87's default NaN, and a NaN operand comes
// through as the x87 passes it on.
class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  // Implicit, as the built-in promotions are: every value converts exactly.
  // cppcheck-suppress noExplicitConstructor
  SoftExtended(float value);
  // cppcheck-suppress noExplicitConstructor
  SoftExtended(double value);
  template <std::integral I>
  // cppcheck-suppress noExplicitConstructor
  SoftExtended(I value) : SoftExtended(from_integer(is_negative(value), magnitude_of(value))) {}

  // The value with the given sign-and-exponent word and significand, the two
  // fields of the x87 memory layout.
  static constexpr SoftExtended from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    SoftExtended v;
    v.significand_ = significand;
    v.sign_exponent_ = sign_exponent;
    return v;
  }
  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  // Rounded once to the narrower format, to nearest with ties to even, as an
  // x87 store does: overflow gives infinity, a tiny value a subnormal or zero.
  explicit operator float() const;
  explicit operator double() const;
  // Truncated toward zero. A NaN or a value outside I's range gives I's
  // smallest value, the x87's integer indefinite.
  template <std::signed_integral I>
  explicit operator I() const {
    const std::int64_t whole = truncated();
    if (whole < std::numeric_limits<I>::min() || whole > std::numeric_limits<I>::max()) {
      return std::numeric_limits<I>::min();
    }
    return static_cast<I>(whole);
  }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  friend constexpr SoftExtended operator-(SoftExtended a) {
    return from_bits(static_cast<std::uint16_t>(a.sign_exponent_ ^ 0x8000u), a.significand_);
  }
  friend constexpr SoftExtended operator+(SoftExtended a) { return a; }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // A NaN is unordered with everything, itself included; -0 equals +0.
  friend bool operator==(SoftExtended a, SoftExtended b) { return compare(a, b) == 0; }
  friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
    const int order = compare(a, b);
    if (order == kUnordered) return std::partial_ordering::unordered;
    return order < 0
               ? std::partial_ordering::less
               : (order > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent);
  }

 private:
  static constexpr int kUnordered = 2;

  template <std::integral I>
  static constexpr bool is_negative(I value) {
    if constexpr (std::is_signed_v<I>) {
      return value < 0;
    } else {
      return false;
    }
  }
  template <std::integral I>
  static constexpr std::uint64_t magnitude_of(I value) {
    const auto bits = static_cast<std::uint64_t>(value);
    return is_negative(value) ? 0 - bits : bits;
  }
  static SoftExtended from_integer(bool negative, std::uint64_t magnitude);
  // -1, 0 or 1 as a is below, equal to or above b; kUnordered with a NaN.
  static int compare(SoftExtended a, SoftExtended b);
  std::int64_t truncated() const;

  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

// The classifications and the exact operations on the representation that
// the decimal renderings and the raster need.
constexpr bool is_nan(SoftExtended v) {
  return (v.sign_exponent() & 0x7fffu) == 0x7fffu && (v.significand() << 1) != 0;
}
constexpr bool is_finite(SoftExtended v) { return (v.sign_exponent() & 0x7fffu) != 0x7fffu; }
constexpr bool sign_bit(SoftExtended v) { return (v.sign_exponent() & 0x8000u) != 0; }
constexpr SoftExtended absolute(SoftExtended v) {
  return SoftExtended::from_bits(static_cast<std::uint16_t>(v.sign_exponent() & 0x7fffu),
                                 v.significand());
}

// |value| = significand * 2^exponent with the significand's top bit set.
struct BinaryParts {
  std::uint64_t significand;
  int exponent;
};

// REQUIRES: `v` is finite and greater than zero.
BinaryParts binary_parts(SoftExtended v);

// The significand in hexadecimal and the power of two it is scaled by, an
// exact text for test failures.
std::ostream& operator<<(std::ostream& out, SoftExtended v);

}  // namespace lpplot

// The limits of the extended format, so that code written for `long double`
// reads the same ones.
namespace std {

template <>
class numeric_limits<lpplot::SoftExtended> {
 public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr bool is_iec559 = true;
  static constexpr bool is_bounded = true;
  static constexpr bool is_modulo = false;
  static constexpr std::float_round_style round_style = std::round_to_nearest;
  static constexpr int radix = 2;
  static constexpr int digits = 64;
  static constexpr int digits10 = 18;
  static constexpr int max_digits10 = 21;
  static constexpr int min_exponent = -16381;
  static constexpr int max_exponent = 16384;
  static constexpr int min_exponent10 = -4931;
  static constexpr int max_exponent10 = 4932;

  static constexpr lpplot::SoftExtended min() {
    return lpplot::SoftExtended::from_bits(0x0001, std::uint64_t{1} << 63);
  }
  static constexpr lpplot::SoftExtended max() {
    return lpplot::SoftExtended::from_bits(0x7ffe, ~std::uint64_t{0});
  }
  static constexpr lpplot::SoftExtended lowest() { return -max(); }
  static constexpr lpplot::SoftExtended epsilon() {
    return lpplot::SoftExtended::from_bits(0x3fff - 63, std::uint64_t{1} << 63);
  }
  static constexpr lpplot::SoftExtended infinity() {
    return lpplot::SoftExtended::from_bits(0x7fff, std::uint64_t{1} << 63);
  }
  static constexpr lpplot::SoftExtended quiet_NaN() {
    return lpplot::SoftExtended::from_bits(0x7fff, std::uint64_t{3} << 62);
  }
  static constexpr lpplot::SoftExtended signaling_NaN() {
    return lpplot::SoftExtended::from_bits(0x7fff,
                                           (std::uint64_t{1} << 63) | (std::uint64_t{1} << 61));
  }
  static constexpr lpplot::SoftExtended denorm_min() {
    return lpplot::SoftExtended::from_bits(0, 1);
  }
};

}  // namespace std

#endif  // LPPLOT_BASE_SOFT_EXTENDED_H_
