#include "record_io/exact_decimal.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/library_compat.h"

namespace lpplot {

namespace {

constexpr std::array<std::uint64_t, 20> kPow10 = [] {
  std::array<std::uint64_t, 20> p{};
  std::uint64_t v = 1;
  for (std::uint64_t& e : p) {
    e = v;
    v *= 10;
  }
  return p;
}();

constexpr std::array<std::uint64_t, 28> kPow5 = [] {
  std::array<std::uint64_t, 28> p{};
  std::uint64_t v = 1;
  for (std::uint64_t& e : p) {
    e = v;
    v *= 5;
  }
  return p;
}();

constexpr std::uint32_t kChunk = 1000000000;  // 9 decimal digits, fits a limb
constexpr int kChunkDigits = 9;

// The rounding needs one digit beyond the kept ones; a prefix still short of
// that, followed by one more chunk, must fit 64 bits.
constexpr int kMaxPrefixDigits = kMaxRoundedDigits + 1;
static_assert(kMaxPrefixDigits - 1 + kChunkDigits <= 19);

int decimal_length(std::uint64_t v) {
  int n = 1;
  while (n < 20 && v >= kPow10[n]) ++n;
  return n;
}

// A value m * 2^k held in extended precision, k < 0, has at most
// 2 * digits - min_exponent - 1 fraction bits (the smallest subnormal with a
// full significand); m * 2^k with k >= 0 has at most max_exponent bits.
// Big numbers are little-endian arrays of 32-bit limbs.
constexpr int kMaxFractionBits =
    2 * std::numeric_limits<Extended>::digits - std::numeric_limits<Extended>::min_exponent - 1;
constexpr int kMaxIntegerBits = std::numeric_limits<Extended>::max_exponent;
constexpr int kMaxLimbs =
    (kMaxFractionBits > kMaxIntegerBits ? kMaxFractionBits : kMaxIntegerBits) / 32 + 2;

struct Prefix {
  std::uint64_t digits;  // the first `wanted` significant digits, cut
  int exponent;          // value = 0.digits... * 10^exponent
};

// Brings a run of `have` leading significant digits to exactly `wanted`:
// cut when longer, padded with zeros when the expansion ended early.
std::uint64_t fit_prefix(std::uint64_t lead, int have, int wanted) {
  if (have > wanted) return lead / kPow10[have - wanted];
  return lead * kPow10[wanted - have];
}

// m * 2^shift, shift >= 0: the integer is built in limbs and divided by 10^9
// until it fits 64 bits; cutting in steps cuts the same as cutting at once.
Prefix integer_prefix(std::uint64_t m, int shift, int wanted) {
  std::uint32_t limbs[kMaxLimbs];
  const int base = shift / 32;
  const int bit = shift % 32;
  std::memset(limbs, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(base + 3));
  limbs[base] = static_cast<std::uint32_t>(m << bit);
  limbs[base + 1] = static_cast<std::uint32_t>(bit == 0 ? m >> 32 : m >> (32 - bit));
  limbs[base + 2] = static_cast<std::uint32_t>(bit == 0 ? 0 : (m >> 32) >> (32 - bit));
  int size = base + 3;
  while (size > 0 && limbs[size - 1] == 0) --size;

  int dropped = 0;
  while (size > 2) {
    std::uint64_t rest = 0;
    for (int i = size - 1; i >= 0; --i) {
      const std::uint64_t cur = (rest << 32) | limbs[i];
      limbs[i] = static_cast<std::uint32_t>(cur / kChunk);
      rest = cur % kChunk;
    }
    dropped += kChunkDigits;
    while (size > 0 && limbs[size - 1] == 0) --size;
  }
  std::uint64_t rest = size > 0 ? limbs[0] : 0;
  if (size > 1) rest |= static_cast<std::uint64_t>(limbs[1]) << 32;
  const int length = decimal_length(rest);
  return {fit_prefix(rest, length, wanted), length + dropped};
}

// m * 2^-bits, bits > 0: the integer part has at most 64 bits; the fraction
// is kept with its binary point at the top of its highest limb, so each
// multiplication by 10^9 pushes the next nine digits out of the top.
Prefix fraction_prefix(std::uint64_t m, int bits, int wanted) {
  const std::uint64_t whole = bits < 64 ? m >> bits : 0;
  const std::uint64_t frac = bits < 64 ? m & ((std::uint64_t{1} << bits) - 1) : m;

  std::uint64_t lead = 0;
  int have = 0;
  int exponent = 0;
  if (whole != 0) {
    have = decimal_length(whole);
    exponent = have;
    if (have >= wanted) return {fit_prefix(whole, have, wanted), exponent};
    lead = whole;
  }
  if (frac == 0) return {fit_prefix(lead, have, wanted), exponent};

  const int size = (bits + 31) / 32;
  const int align = size * 32 - bits;  // 0..31: moves the point to the top
  std::uint32_t limbs[kMaxLimbs];
  std::memset(limbs, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(size));
  // frac < 2^64 shifted by < 32 bits occupies at most three limbs.
  const std::uint64_t low = frac << align;
  const std::uint64_t high = align == 0 ? 0 : frac >> (64 - align);
  limbs[0] = static_cast<std::uint32_t>(low);
  if (size > 1) limbs[1] = static_cast<std::uint32_t>(low >> 32);
  if (size > 2) limbs[2] = static_cast<std::uint32_t>(high);
  int lo = 0;  // lowest limb that can be nonzero
  int hi = size < 3 ? size - 1 : 2;
  while (hi > 0 && limbs[hi] == 0) --hi;

  while (have < wanted) {
    std::uint64_t carry = 0;
    for (int i = lo; i <= hi; ++i) {
      const std::uint64_t cur = static_cast<std::uint64_t>(limbs[i]) * kChunk + carry;
      limbs[i] = static_cast<std::uint32_t>(cur);
      carry = cur >> 32;
    }
    std::uint64_t chunk = 0;
    if (carry != 0) {
      if (hi + 1 < size) {
        limbs[++hi] = static_cast<std::uint32_t>(carry);
      } else {
        chunk = carry;
      }
    }
    while (lo <= hi && limbs[lo] == 0) ++lo;

    if (have == 0) {
      if (chunk == 0) {
        exponent -= kChunkDigits;  // nine more zeros after the point
        continue;
      }
      have = decimal_length(chunk);
      exponent -= kChunkDigits - have;
      lead = chunk;
    } else {
      lead = lead * kChunk + chunk;  // lead < 10^(wanted-1), so no overflow
      have += kChunkDigits;
    }
    if (lo > hi) break;  // the expansion has ended
  }
  return {fit_prefix(lead, have, wanted), exponent};
}

RoundedDecimal round_prefix(std::uint64_t prefix, int count, int exponent) {
  std::uint64_t kept = prefix / 10;
  if (prefix % 10 >= 5) ++kept;
  if (kept == kPow10[count]) {
    kept = kPow10[count - 1];
    ++exponent;
  }
  return {static_cast<std::uint32_t>(kept), exponent};
}

// floor(b * log10(2)), checked for every b a float or its neighbours need.
constexpr int floor_log10_pow2(int b) { return (b * 1233) >> 12; }

// A multiplier and shift with (m * multiplier) >> shift = floor(m * 2^k * 10^j)
// for every 24-bit significand m, or a multiplier of 0 when an intermediate
// would not fit 64 bits (magnitudes of 10^8 and more need a division).
struct Scale {
  std::uint64_t multiplier;
  int shift;
};

// m * 10^j * 2^k = m * 5^j * 2^(j+k). With j + k >= 0 the product is the
// integer m * 2^k * 10^j itself, below 10^9 for the scales the table uses;
// otherwise m * 5^j < 2^24 * 2^40 fits and the shift takes the floor.
constexpr Scale scale_for(int j, int k) {
  if (j < 0 || j >= static_cast<int>(kPow5.size())) return {0, 0};
  if (kPow5[static_cast<std::size_t>(j)] >= (std::uint64_t{1} << 40)) return {0, 0};
  const std::uint64_t pow5 = kPow5[static_cast<std::size_t>(j)];
  const int shift = j + k;
  if (shift >= 0) return {pow5 << shift, 0};
  if (shift > -64) return {pow5, -shift};
  return {0, 0};
}

constexpr std::uint64_t apply(Scale s, std::uint64_t m) { return (m * s.multiplier) >> s.shift; }

constexpr std::uint32_t kLowestSignificand = 0x800000u;
constexpr std::uint32_t kSignificandEnd = 0x1000000u;
constexpr std::uint64_t kEightDigits = 100000000;

// magnitude = m * 2^k with 2^23 <= m < 2^24 lies in [2^(k+23), 2^(k+24)),
// so its decimal exponent e (10^(e-1) <= magnitude < 10^e) is `estimate` or
// estimate + 1: the binade holds at most one power of ten, 10^estimate.
// Below it j = 8 - estimate gives eight digits; from it on j - 1 does. The
// threshold is the first significand whose eight digits at j would be nine,
// floor(magnitude * 10^j) >= 10^8, which holds exactly when magnitude >=
// 10^estimate; the search over m is valid because the floor grows with m.
constexpr EightDigitScales eight_digit_scales() {
  // Zero, subnormals and non-finite values (biased exponents 0 and 255)
  // have no road, nor have binades where a scale would not fit.
  EightDigitScales table{};
  for (int biased = 1; biased < 255; ++biased) {
    const int k = biased - 150;
    const int estimate = floor_log10_pow2(k + 23) + 1;
    const int j = 8 - estimate;
    const Scale below = scale_for(j, k);
    if (below.multiplier == 0) continue;
    std::uint32_t low = kLowestSignificand;  // the threshold lies in [low, high]
    std::uint32_t high = kSignificandEnd;
    while (low < high) {
      const std::uint32_t mid = low + (high - low) / 2;
      if (apply(below, mid) >= kEightDigits) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    const Scale above = low < kSignificandEnd ? scale_for(j - 1, k) : below;
    if (above.multiplier == 0) continue;
    const auto index = static_cast<std::size_t>(biased);
    table.thresholds[index] = low;
    table.scales[2 * index] = {below.multiplier, static_cast<std::uint32_t>(below.shift), estimate};
    table.scales[2 * index + 1] = {above.multiplier, static_cast<std::uint32_t>(above.shift),
                                   estimate + 1};
  }
  return table;
}

}  // namespace

constexpr EightDigitScales kEightDigitScales = eight_digit_scales();

RoundedDecimal round_decimal(Extended magnitude, int count) {
  if (!is_finite(magnitude) || count < 1 || count > kMaxRoundedDigits) return {0, 0};
  magnitude = absolute(magnitude);
  if (magnitude == 0) return {0, 0};

  const BinaryParts parts = binary_parts(magnitude);
  std::uint64_t m = parts.significand;
  int shift = parts.exponent;
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  shift += zeros;

  const int wanted = count + 1;
  const Prefix p =
      shift >= 0 ? integer_prefix(m, shift, wanted) : fraction_prefix(m, -shift, wanted);
  return round_prefix(p.digits, count, p.exponent);
}

RoundedDecimal round_decimal(float magnitude, int count) {
  const std::uint32_t bits = bit_cast<std::uint32_t>(magnitude) & 0x7fffffffu;
  const std::uint32_t biased = bits >> 23;
  // Zero, subnormals, non-finite values and bad counts take the general road.
  if (biased == 0 || biased == 0xff || count < 1 || count > kMaxRoundedDigits) {
    return round_decimal(static_cast<Extended>(magnitude), count);
  }
  // magnitude = m * 2^k with 2^23 <= m < 2^24, so 2^(k+23) <= magnitude < 2^(k+24)
  // and its decimal exponent is `estimate` or one more.
  const std::uint64_t m = (bits & 0x7fffffu) | 0x800000u;
  const int k = static_cast<int>(biased) - 150;
  const int wanted = count + 1;
  const int estimate = floor_log10_pow2(k + 23) + 1;

  // q = floor(magnitude * 10^j) has `wanted` or `wanted` + 1 digits; it is
  // found exactly while every intermediate fits 64 bits.
  const int j = wanted - estimate;
  std::uint64_t q = 0;
  if (j >= 0) {
    // m * 10^j * 2^k = m * 5^j * 2^(j+k); m * 5^j fits while j <= 17.
    if (j > 17) return round_decimal(static_cast<Extended>(magnitude), count);
    const std::uint64_t n = m * kPow5[j];
    const int shift = j + k;
    if (shift >= 0) {
      q = n << shift;  // q < 10^(wanted+1), so nothing is lost
    } else if (shift > -64) {
      q = n >> -shift;
    } else {
      return round_decimal(static_cast<Extended>(magnitude), count);
    }
  } else {
    // m * 2^k / 10^s = m * 2^(k-s) / 5^s.
    const int s = -j;
    if (s >= static_cast<int>(kPow5.size()))
      return round_decimal(static_cast<Extended>(magnitude), count);
    if (k >= s) {
      if (k - s > 40) return round_decimal(static_cast<Extended>(magnitude), count);
      q = (m << (k - s)) / kPow5[s];
    } else {
      if (s - k >= 64) return round_decimal(static_cast<Extended>(magnitude), count);
      q = (m >> (s - k)) / kPow5[s];
    }
  }
  int exponent = estimate;
  if (q >= kPow10[wanted]) {
    q /= 10;
    ++exponent;
  }
  return round_prefix(q, count, exponent);
}

}  // namespace lpplot
