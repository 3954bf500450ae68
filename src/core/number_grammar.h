// The number grammar of the data file, shared by both readings:
// [sign] [digits] [. [digits]] [exponent], where the exponent is a letter
// E, e, D or d with an optional sign, or a sign alone, and in either case
// at least one digit. The scans are templates here, so that each reader's
// loop has them inline; the grammar exists only here.
#ifndef LPPLOT_CORE_NUMBER_GRAMMAR_H_
#define LPPLOT_CORE_NUMBER_GRAMMAR_H_

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/io_failure.h"
#include "base/library_compat.h"
#include "core/byte_class.h"
#include "core/value_reader.h"

namespace lpplot {
namespace number_grammar {

constexpr int kSignificantDigits = 18;  // digits of a number that count for more than their place
constexpr double kLargestFloat = 3.4028234663852886e+38;
// Far beyond any float, so clamping an exponent to it changes nothing.
constexpr int64_t kExponentCeiling = 1'000'000;

// Both readers read numbers with scan_number and convert them with
// finish_number.

// The whole numbers up to this one, and the powers of ten below, are exact
// doubles.
constexpr uint64_t kExactIntegers = uint64_t{1} << 53;
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number as written: value = digits x 10^power, with its sign.
struct ScannedNumber {
  // The end of the longest start of the text that is a number: an exponent
  // mark without a digit after it is not part of the number.
  const char* end = nullptr;
  bool negative = false;
  uint64_t digits = 0;  // below 10^18
  int64_t power = 0;
};

// A run of digits: where it ends, and the number so far with it appended.
// (Only the scan templates below use it, which cppcheck does not see.)
struct Digits {
  // cppcheck-suppress unusedStructMember
  const char* end;
  // cppcheck-suppress unusedStructMember
  uint64_t value;
};

// The top bit of each byte of `word` that is not a digit, and no other bit.
// A byte y = b ^ '0' is a digit's exactly when y <= 9. (y & 0x7F) + 0x76 is
// at most 0xF5, so no lane carries into the next, and its top bit is set
// exactly when y & 0x7F >= 10; y's own top bit covers y >= 0x80.
constexpr uint64_t non_digit_lanes(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  const uint64_t y = word ^ (kOnes * '0');
  return (((y & (kOnes * 0x7F)) + kOnes * 0x76) | y) & (kOnes * 0x80);
}

// Every byte in every lane, beside bytes of every kind.
constexpr bool lanes_agree_with_digit_test() {
  constexpr uint64_t kTopBits = 0x8080808080808080;
  for (unsigned c = 0; c < 256; ++c) {
    for (int lane = 0; lane < 8; ++lane) {
      for (const unsigned other : {0u, '5' + 0u, 0x7Fu, 0x80u, 0xFFu}) {
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word |= uint64_t{i == lane ? c : other} << (8 * i);
        const bool digit = c - unsigned{'0'} <= 9;
        const bool other_digit = other - unsigned{'0'} <= 9;
        for (int i = 0; i < 8; ++i) {
          const bool flagged = ((non_digit_lanes(word) >> (8 * i + 7)) & 1) != 0;
          if (flagged != !(i == lane ? digit : other_digit)) return false;
        }
        if ((non_digit_lanes(word) & ~(kTopBits)) != 0) return false;
      }
    }
  }
  return true;
}
static_assert(lanes_agree_with_digit_test());

// A scan of the number at [p, end). With kStopped the byte at `end` may be
// read and is a NUL, which no part of a number holds, so no scan needs a
// bound: each one stops there at the latest; and the word of
// TextReader::kStopBytes bytes at any place up to `end` may be loaded.
template <bool kStopped>
struct NumberScan {
  const char* const end;

  bool at_end(const char* p) const { return !kStopped && p == end; }
  bool holds(const char* p, uint16_t classes) const { return !at_end(p) && in_class(*p, classes); }

  // Appends the digits at p to `value`, which wraps past 19 of them. The
  // digit test is the subtraction that the value needs anyway, not a look
  // at the byte table, since most bytes of a data file are digits; the two
  // agree (below).
  // A stopped scan takes two digits a step: the byte after a digit may
  // always be read, since the stop byte comes after the last digit.
  Digits digits(const char* p, uint64_t value) const {
    if constexpr (kStopped) {
      for (;;) {
        const unsigned d0 = static_cast<unsigned char>(p[0]) - unsigned{'0'};
        if (d0 > 9) return {p, value};
        const unsigned d1 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
        if (d1 > 9) return {p + 1, value * 10 + d0};
        value = value * 100 + (d0 * 10 + d1);
        p += 2;
      }
    }
    for (; !at_end(p); ++p) {
      const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d > 9) break;
      value = value * 10 + d;
    }
    return {p, value};
  }

  // The end of the digits at p. Where eight bytes are at hand they are
  // judged together (non_digit_lanes); the rest one at a time.
  const char* skip_digits(const char* p) const {
    if constexpr (kStopped && std::endian::native == std::endian::little) {
      for (;;) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t lanes = non_digit_lanes(word);
        if (lanes != 0) return p + (std::countr_zero(lanes) >> 3);
        p += 8;
      }
    } else if constexpr (std::endian::native == std::endian::little) {
      while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t lanes = non_digit_lanes(word);
        if (lanes != 0) return p + (std::countr_zero(lanes) >> 3);
        p += 8;
      }
    }
    while (!at_end(p) && static_cast<unsigned char>(*p) - unsigned{'0'} <= 9) ++p;
    return p;
  }

  // The digits of an exponent, clamped to kExponentCeiling.
  Digits exponent(const char* p) const {
    int64_t value = 0;
    for (; holds(p, kDigit); ++p) value = std::min(value * 10 + (*p - '0'), kExponentCeiling);
    return {p, static_cast<uint64_t>(value)};
  }
};

constexpr bool digit_test_agrees_with_byte_classes() {
  for (unsigned c = 0; c < 256; ++c) {
    const bool digit = static_cast<unsigned char>(c) - unsigned{'0'} <= 9;
    if (digit != ((kByteClasses[c] & kDigit) != 0)) return false;
  }
  return true;
}
static_assert(digit_test_agrees_with_byte_classes());

// The first 18 significant digits of [first, last), which holds digits and
// at most one point, and the power of ten of the last one kept: past the
// eighteenth digit only the place counts, so the digits are cut, not
// rounded. Kept out of line, since almost no number has so many digits.
[[gnu::noinline]] inline ScannedNumber keep_significant_digits(const char* first,
                                                               const char* last) {
  ScannedNumber kept;
  int count = 0;
  bool point = false;
  for (const char* q = first; q != last; ++q) {
    if (in_class(*q, kPoint)) {
      point = true;
      continue;
    }
    const int d = *q - '0';
    if (count == 0 && d == 0) {
      if (point) --kept.power;  // a leading zero only counts for its place
    } else if (count < kSignificantDigits) {
      kept.digits = kept.digits * 10 + static_cast<uint64_t>(d);
      ++count;
      if (point) --kept.power;
    } else if (!point) {
      ++kept.power;
    }
  }
  return kept;
}

// Reads the longest start of [p, end) that the number grammar allows; a
// number of more than `longest` characters is none, and ends at p. Only a
// number of more than 18 digits or with an exponent can be longer than 20.
template <bool kStopped>
inline ScannedNumber scan_number(const char* p, const char* end, std::ptrdiff_t longest) {
  const NumberScan<kStopped> scan{end};
  const char* const start = p;
  ScannedNumber number;
  number.end = start;
  // Most numbers start with a digit, which the digit test tells without a
  // look at the byte table.
  if (!scan.at_end(p) && static_cast<unsigned char>(*p) - unsigned{'0'} > 9 &&
      in_class(*p, kSign)) {
    number.negative = *p++ == '-';
  }
  const char* const first = p;
  const Digits whole = scan.digits(p, 0);
  p = whole.end;
  number.digits = whole.value;
  bool point = false;
  if (scan.holds(p, kPoint)) {
    point = true;
    const Digits fraction = scan.digits(++p, number.digits);
    number.power = -(fraction.end - p);
    p = fraction.end;
    number.digits = fraction.value;
  }
  // The significand's digits: its characters but the point.
  if (p - first - (point ? 1 : 0) > kSignificantDigits) {
    const ScannedNumber kept = keep_significant_digits(first, p);
    number.digits = kept.digits;
    number.power = kept.power;
    if (p - start > longest) return number;
  }
  number.end = p;
  // The exponent, if any: one test of the byte after the significand
  // tells a plain decimal, the commonest number, from the rest.
  if (!scan.holds(p, kExponentLetter | kSign)) return number;
  bool exponent_negative = false;
  if (in_class(*p, kExponentLetter)) ++p;
  if (scan.holds(p, kSign)) exponent_negative = *p++ == '-';
  const Digits exponent = scan.exponent(p);
  if (exponent.end == p) return number;
  if (exponent.end - start > longest) {
    number.end = start;
    return number;
  }
  const auto power = static_cast<int64_t>(exponent.value);
  number.power += exponent_negative ? -power : power;
  number.end = exponent.end;
  return number;
}

// The general case of finish_number: the library's conversion, which
// rounds correctly. Kept out of line, since the common case never needs it.
[[gnu::noinline]] inline double to_double_by_library(uint64_t digits, int64_t power) {
  // "<digits>e<power>": at most 18 digits, the letter and a short exponent.
  std::array<char, 48> text;
  const auto digits_end = std::to_chars(text.data(), text.data() + 20, digits).ptr;
  text[static_cast<std::size_t>(digits_end - text.data())] = 'e';
  const auto end = std::to_chars(digits_end + 1, text.data() + text.size(), power).ptr;
  return scientific_to_double(
      std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

// The number's value as a float, or the error number of a value out of
// range: rounded correctly to a double, and that to a float.
inline NumberResult finish_number(const ScannedNumber& number) {
  const uint64_t digits = number.digits;
  const int64_t power = number.power;
  // The commonest value, a plain decimal: when both operands are exact,
  // the one rounding of the quotient is the correct one, and the value is
  // well inside the range of floats.
  if (digits <= kExactIntegers && static_cast<uint64_t>(-power) <= 22) {
    const auto single = static_cast<float>(static_cast<double>(digits) / kExactPowers[-power]);
    return {number.negative ? -single : single, 0};
  }
  const float zero = number.negative ? -0.0f : 0.0f;
  if (digits == 0) return {zero, 0};
  // Here 10^power <= value < 10^(power + 18).
  if (power >= 39) return {0.0f, kRealOverflow};
  if (power + kSignificantDigits < -50) return {zero, 0};  // far below half the smallest denormal
  const double value = digits <= kExactIntegers && power >= 0 && power <= 22
                           ? static_cast<double>(digits) * kExactPowers[power]
                           : to_double_by_library(digits, power);
  if (value > kLargestFloat) return {0.0f, kRealOverflow};
  const auto single = static_cast<float>(value);
  return {number.negative ? -single : single, 0};
}

}  // namespace number_grammar

// The longest start of the text at `first` that the number grammar reads,
// inside a buffer that stops scans (a byte no number holds comes before the
// buffer's end, and TextReader::kStopBytes bytes from any place up to it
// may be read): where it ends, and its value. For any `last` at which a
// byte no number holds stands, and last - first <= longest, the prefix
// ends at `last` exactly when parse_number_stopped(first, last) reads a
// number, and then its result is that one, bit for bit. A prefix of more
// than `longest` characters, or none, ends at `first`.
struct NumberPrefix {
  const char* end = nullptr;
  NumberResult number;
};

inline NumberPrefix read_number_prefix(const char* first, std::ptrdiff_t longest) {
  // A stopped scan reads no bound but `longest`: the same scan that
  // parse_number_stopped makes over a text ending where this prefix does.
  const number_grammar::ScannedNumber number =
      number_grammar::scan_number<true>(first, first + longest, longest);
  if (number.end == first) return {first, {0.0f, kInvalidReal}};
  return {number.end, number_grammar::finish_number(number)};
}

}  // namespace lpplot

#endif  // LPPLOT_CORE_NUMBER_GRAMMAR_H_
