#include "base/soft_extended.h"

#include <bit>
#include <ostream>
#include <utility>

#include "base/library_compat.h"

namespace lpplot {

namespace {

// Every intermediate fits 128 bits: a product of two significands, a sum
// aligned with 62 bits of room below, a quotient with its guard bits.
__extension__ typedef unsigned __int128 Wide;

constexpr int kBias = 16383;
constexpr int kMaxExponent = 16383;   // of the leading bit of a finite value
constexpr int kMinExponent = -16382;  // of the smallest normal value
constexpr std::uint16_t kExponentMask = 0x7fff;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

enum class Kind { kZero, kFinite, kInfinity, kNaN };

// A finite nonzero value is significand * 2^(exponent - 63) with the
// significand's top bit set, subnormals included.
struct Unpacked {
  Kind kind;
  bool negative;
  int exponent;
  std::uint64_t significand;
};

Unpacked unpack(SoftExtended v) {
  const bool negative = sign_bit(v);
  const int biased = v.sign_exponent() & kExponentMask;
  const std::uint64_t m = v.significand();
  if (biased == kExponentMask) {
    return {(m << 1) == 0 ? Kind::kInfinity : Kind::kNaN, negative, 0, m};
  }
  if (m == 0) return {Kind::kZero, negative, 0, 0};
  // A subnormal (and a pseudo-denormal) is scaled like the smallest normal.
  const int n = std::countl_zero(m);
  const int exponent = biased == 0 ? kMinExponent - n : biased - kBias - n;
  return {Kind::kFinite, negative, exponent, m << n};
}

std::uint16_t sign_word(bool negative) { return negative ? kSignBit : 0; }

SoftExtended zero(bool negative) { return SoftExtended::from_bits(sign_word(negative), 0); }

SoftExtended infinity(bool negative) {
  return SoftExtended::from_bits(sign_word(negative) | kExponentMask, kTopBit);
}

// What an invalid operation gives: the x87's real indefinite.
SoftExtended default_nan() {
  return SoftExtended::from_bits(kSignBit | kExponentMask, kTopBit | kQuietBit);
}

SoftExtended quieted(SoftExtended v) {
  return SoftExtended::from_bits(v.sign_exponent(), v.significand() | kQuietBit);
}

// The result of an operation with a NaN operand: the NaN, or of two the one
// with the larger significand (a quiet one before a signalling one), the
// positive one of two alike, quieted. The order of the operands plays no
// part, so neither does the order the compiler gives the x87 instruction.
SoftExtended propagated_nan(SoftExtended a, SoftExtended b) {
  if (!is_nan(b)) return quieted(a);
  if (!is_nan(a)) return quieted(b);
  if (a.significand() != b.significand()) {
    return quieted(a.significand() > b.significand() ? a : b);
  }
  return quieted(sign_bit(a) ? b : a);
}

int leading_zeros(Wide w) {
  const auto high = static_cast<std::uint64_t>(w >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(w));
}

struct Rounded {
  std::uint64_t significand;  // `precision` bits, fewer for a subnormal
  int exponent;               // of the significand's top place
};

// wide * 2^(exponent - 127), the top bit of `wide` set, rounded to nearest
// with ties to even to `precision` bits, a result below 2^min_exponent to
// the subnormal grid of the format (once: the exact value is rounded to the
// grid, not a rounded value again). The lowest bit of `wide` may stand for
// any nonzero bits below it.
Rounded round_wide(Wide wide, int exponent, int precision, int min_exponent) {
  int drop = 128 - precision;
  if (exponent < min_exponent) {
    const int below = min_exponent - exponent;
    // Below half the smallest subnormal: zero.
    if (drop + below > 128) return {0, min_exponent};
    drop += below;
    exponent = min_exponent;
  }
  Wide kept = 0;
  Wide rest = wide;
  Wide half = Wide{1} << 127;
  if (drop < 128) {
    kept = wide >> drop;
    rest = wide & ((Wide{1} << drop) - 1);
    half = Wide{1} << (drop - 1);
  }
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  if ((kept >> precision) != 0) {
    kept >>= 1;
    ++exponent;
  }
  return {static_cast<std::uint64_t>(kept), exponent};
}

SoftExtended round_to_extended(bool negative, int exponent, Wide wide) {
  const Rounded r = round_wide(wide, exponent, 64, kMinExponent);
  if (r.exponent > kMaxExponent) return infinity(negative);
  const int biased = (r.significand & kTopBit) != 0 ? r.exponent + kBias : 0;
  return SoftExtended::from_bits(sign_word(negative) | static_cast<std::uint16_t>(biased),
                                 r.significand);
}

// m * 2^power, exact: every value of the narrower formats and every 64-bit
// integer is one. REQUIRES: m != 0.
SoftExtended from_scaled(bool negative, std::uint64_t m, int power) {
  const int n = std::countl_zero(m);
  return round_to_extended(negative, power + 63 - n, Wide{m << n} << 64);
}

// A finite value rounded to a binary format of `precision` bits, exponents
// min_exponent..max_exponent: its sign, biased exponent and fraction bits.
std::uint64_t narrowed_bits(const Unpacked& u, int precision, int min_exponent, int max_exponent) {
  const int fraction_bits = precision - 1;
  const int exponent_bits = std::bit_width(static_cast<unsigned>(max_exponent));
  const std::uint64_t sign = std::uint64_t{u.negative} << (fraction_bits + exponent_bits + 1);
  const std::uint64_t all_ones = (std::uint64_t{1} << (exponent_bits + 1)) - 1;
  if (u.kind == Kind::kZero) return sign;
  if (u.kind == Kind::kInfinity) return sign | (all_ones << fraction_bits);
  const std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
  if (u.kind == Kind::kNaN) {
    // The top fraction bits come along, the quiet bit set.
    const std::uint64_t payload = (u.significand >> (64 - precision)) & fraction_mask;
    return sign | (all_ones << fraction_bits) | payload | (std::uint64_t{1} << (fraction_bits - 1));
  }
  const Rounded r = round_wide(Wide{u.significand} << 64, u.exponent, precision, min_exponent);
  if (r.exponent > max_exponent) return sign | (all_ones << fraction_bits);
  const std::uint64_t biased = (r.significand >> fraction_bits) != 0
                                   ? static_cast<std::uint64_t>(r.exponent + max_exponent)
                                   : 0;
  return sign | (biased << fraction_bits) | (r.significand & fraction_mask);
}

SoftExtended sum(SoftExtended a, SoftExtended b, bool negate_b) {
  if (is_nan(a) || is_nan(b)) return propagated_nan(a, b);
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (negate_b) y.negative = !y.negative;
  if (x.kind == Kind::kInfinity) {
    if (y.kind == Kind::kInfinity && x.negative != y.negative) return default_nan();
    return infinity(x.negative);
  }
  if (y.kind == Kind::kInfinity) return infinity(y.negative);
  if (y.kind == Kind::kZero) return x.kind == Kind::kZero ? zero(x.negative && y.negative) : a;
  if (x.kind == Kind::kZero) return negate_b ? -b : b;

  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    std::swap(x, y);
  }
  // The larger significand stands at bits 125..62. The smaller, shifted to
  // its place, keeps every bit while the shift is at most 62; past that the
  // bits it loses lie far below the rounding place and one sticky bit
  // stands for them.
  const int shift = x.exponent - y.exponent;
  const Wide big = Wide{x.significand} << 62;
  Wide small = Wide{y.significand} << 62;
  if (shift >= 126) {
    small = 1;
  } else if (shift > 0) {
    const bool lost = (small & ((Wide{1} << shift) - 1)) != 0;
    small = (small >> shift) | Wide{lost};
  }
  const Wide total = x.negative == y.negative ? big + small : big - small;
  // An exact cancellation gives +0 when rounding to nearest.
  if (total == 0) return zero(false);
  const int n = leading_zeros(total);
  return round_to_extended(x.negative, x.exponent + 2 - n, total << n);
}

}  // namespace

SoftExtended::SoftExtended(float value) {
  const auto bits = bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased = (bits >> 23) & 0xff;
  const std::uint64_t fraction = bits & 0x7fffff;
  if (biased == 0xff) {
    *this = fraction == 0 ? infinity(negative)
                          : from_bits(sign_word(negative) | kExponentMask,
                                      kTopBit | kQuietBit | (fraction << 40));
  } else if (biased == 0) {
    *this = fraction == 0 ? zero(negative) : from_scaled(negative, fraction, -149);
  } else {
    *this = from_scaled(negative, fraction | 0x800000, static_cast<int>(biased) - 150);
  }
}

SoftExtended::SoftExtended(double value) {
  const auto bits = bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<std::uint32_t>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7ff) {
    *this = fraction == 0 ? infinity(negative)
                          : from_bits(sign_word(negative) | kExponentMask,
                                      kTopBit | kQuietBit | (fraction << 11));
  } else if (biased == 0) {
    *this = fraction == 0 ? zero(negative) : from_scaled(negative, fraction, -1074);
  } else {
    *this =
        from_scaled(negative, fraction | (std::uint64_t{1} << 52), static_cast<int>(biased) - 1075);
  }
}

SoftExtended SoftExtended::from_integer(bool negative, std::uint64_t magnitude) {
  return magnitude == 0 ? zero(false) : from_scaled(negative, magnitude, 0);
}

SoftExtended::operator float() const {
  return bit_cast<float>(static_cast<std::uint32_t>(narrowed_bits(unpack(*this), 24, -126, 127)));
}

SoftExtended::operator double() const {
  return bit_cast<double>(narrowed_bits(unpack(*this), 53, -1022, 1023));
}

std::int64_t SoftExtended::truncated() const {
  constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
  const Unpacked u = unpack(*this);
  if (u.kind == Kind::kZero) return 0;
  if (u.kind != Kind::kFinite || u.exponent >= 63) return kIndefinite;
  if (u.exponent < 0) return 0;
  const auto whole = static_cast<std::int64_t>(u.significand >> (63 - u.exponent));
  return u.negative ? -whole : whole;
}

int SoftExtended::compare(SoftExtended a, SoftExtended b) {
  if (is_nan(a) || is_nan(b)) return kUnordered;
  // Magnitudes order as their exponent and significand words do.
  const Wide ka = (static_cast<Wide>(a.sign_exponent_ & kExponentMask) << 64) | a.significand_;
  const Wide kb = (static_cast<Wide>(b.sign_exponent_ & kExponentMask) << 64) | b.significand_;
  if (ka == 0 && kb == 0) return 0;
  const bool na = sign_bit(a);
  const bool nb = sign_bit(b);
  if (na != nb) return na ? -1 : 1;
  if (ka == kb) return 0;
  return (ka < kb) != na ? -1 : 1;
}

SoftExtended operator+(SoftExtended a, SoftExtended b) { return sum(a, b, false); }

SoftExtended operator-(SoftExtended a, SoftExtended b) { return sum(a, b, true); }

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  if (is_nan(a) || is_nan(b)) return propagated_nan(a, b);
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::kInfinity || y.kind == Kind::kInfinity) {
    if (x.kind == Kind::kZero || y.kind == Kind::kZero) return default_nan();
    return infinity(negative);
  }
  if (x.kind == Kind::kZero || y.kind == Kind::kZero) return zero(negative);
  // The exact product of the two 64-bit significands, in [2^126, 2^128).
  const Wide product = Wide{x.significand} * y.significand;
  const int n = leading_zeros(product);
  return round_to_extended(negative, x.exponent + y.exponent + 1 - n, product << n);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  if (is_nan(a) || is_nan(b)) return propagated_nan(a, b);
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::kInfinity) {
    return y.kind == Kind::kInfinity ? default_nan() : infinity(negative);
  }
  if (y.kind == Kind::kInfinity) return zero(negative);
  if (y.kind == Kind::kZero) return x.kind == Kind::kZero ? default_nan() : infinity(negative);
  if (x.kind == Kind::kZero) return zero(negative);
  // Two steps of long division give 128 quotient bits or more; the last
  // remainder says whether anything is left below them.
  const Wide first = (Wide{x.significand} << 64) / y.significand;
  const auto rest = static_cast<std::uint64_t>((Wide{x.significand} << 64) % y.significand);
  const Wide second = (Wide{rest} << 64) / y.significand;
  const bool remainder = (Wide{rest} << 64) % y.significand != 0;
  const auto low = static_cast<std::uint64_t>(second);
  if ((first >> 64) != 0) {
    // x's significand >= y's: the quotient lies in [1, 2).
    const Wide quotient = (first << 63) | (low >> 1) | Wide{(low & 1) != 0 || remainder};
    return round_to_extended(negative, x.exponent - y.exponent, quotient);
  }
  const Wide quotient = (first << 64) | low | Wide{remainder};
  return round_to_extended(negative, x.exponent - y.exponent - 1, quotient);
}

BinaryParts binary_parts(SoftExtended v) {
  const Unpacked u = unpack(v);
  return {u.significand, u.exponent - 63};
}

std::ostream& operator<<(std::ostream& out, SoftExtended v) {
  if (sign_bit(v)) out << '-';
  if (is_nan(v)) return out << "nan";
  if (!is_finite(v)) return out << "inf";
  if (v == 0) return out << '0';
  const BinaryParts parts = binary_parts(v);
  const std::ios_base::fmtflags flags = out.flags();
  out << "0x" << std::hex << parts.significand << std::dec << "p" << parts.exponent;
  out.flags(flags);
  return out;
}

}  // namespace lpplot
