#include "core/value_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "base/io_failure.h"

namespace lpplot {

namespace {

constexpr int kLongestValue = 100;      // characters; a longer value is invalid
constexpr int kSignificantDigits = 18;  // digits of a number that count for more than their place
constexpr double kLargestFloat = 3.4028234663852886e+38;
// Far beyond any float, so clamping an exponent to it changes nothing.
constexpr int64_t kExponentCeiling = 1'000'000;
constexpr int64_t kRepeatCeiling = int64_t{1} << 40;  // more copies than any read can take

bool is_separator(int c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\n' || c < 0;
}

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// What a byte of the window is to a value: part of it, or the end of it, or
// a byte that only the reader can tell about.
enum ByteClass : uint8_t { kPart = 0, kStar, kEnds, kAsk };

constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (const unsigned char c : {' ', '\t', ',', '/', '\n'}) t[c] = kEnds;
  t['*'] = kStar;
  for (unsigned c = 0; c < 256; ++c) {
    if (TextReader::needs_care(static_cast<unsigned char>(c))) t[c] = kAsk;
  }
  return t;
}();

// A value's characters as taken so far: the first 101 at most (a longer
// value is invalid, so the rest is never needed), and where its first star
// stands.
struct Value {
  char text[kLongestValue + 1];
  int length = 0;
  int star = -1;
};

// Takes the characters of a value up to the separator after it, which
// stays unread, appending them to `value`. Stops once the value is known to
// be too long.
void collect_value(TextReader& reader, Value& value) {
  for (;;) {
    const std::string_view window = reader.window();
    const std::size_t room = static_cast<std::size_t>(kLongestValue + 1 - value.length);
    const std::size_t limit = std::min(window.size(), room);
    std::size_t i = 0;
    for (; i < limit; ++i) {
      const uint8_t kind = kByteClass[static_cast<unsigned char>(window[i])];
      if (kind == kPart) continue;
      if (kind != kStar) break;
      if (value.star < 0) value.star = value.length + static_cast<int>(i);
    }
    if (i != 0) std::memcpy(value.text + value.length, window.data(), i);
    value.length += static_cast<int>(i);
    reader.take(i);
    if (value.length > kLongestValue) return;
    if (i < window.size() && kByteClass[static_cast<unsigned char>(window[i])] == kEnds) return;
    // The window is used up, or a CR, 0x1A or NUL stands next.
    const int c = reader.peek();
    if (is_separator(c)) return;
    if (c == '*' && value.star < 0) value.star = value.length;
    value.text[value.length++] = static_cast<char>(c);
    reader.advance();
  }
}

// The repeat count before a star: a positive whole number written with
// digits only. Saturates, since no read takes that many values anyway.
bool parse_repeat_count(std::string_view text, int64_t& count) {
  if (text.empty()) return false;
  count = 0;
  for (const char c : text) {
    if (!is_digit(c)) return false;
    count = std::min(count * 10 + (c - '0'), kRepeatCeiling);
  }
  return count > 0;
}

// The general case of to_double: the library's conversion, which rounds
// correctly. Kept out of line, since the common case never needs it.
[[gnu::noinline]] double to_double_by_library(uint64_t digits, int64_t power) {
  // "<digits>e<power>": at most 18 digits, the letter and a short exponent.
  std::array<char, 48> text;
  const auto digits_end = std::to_chars(text.data(), text.data() + 20, digits).ptr;
  text[static_cast<std::size_t>(digits_end - text.data())] = 'e';
  const auto end = std::to_chars(digits_end + 1, text.data() + text.size(), power).ptr;
  double value = 0.0;
  std::from_chars(text.data(), end, value, std::chars_format::scientific);
  return value;
}

// The whole numbers up to this one, and the powers of ten below, are exact
// doubles.
constexpr uint64_t kExactIntegers = uint64_t{1} << 53;
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// digits x 10^power, rounded correctly to a double; digits < 10^18 and the
// value lies well inside the range of normal doubles.
inline double to_double(uint64_t digits, int64_t power) {
  // When both operands are exact, the one rounding of the product or
  // quotient is the correct one.
  if (digits <= kExactIntegers && power >= -22 && power <= 22) {
    const double d = static_cast<double>(digits);
    return power >= 0 ? d * kExactPowers[power] : d / kExactPowers[-power];
  }
  return to_double_by_library(digits, power);
}

// digits x 10^power with its sign, as a float, or the error number of a
// value out of range. digits < 10^18.
inline NumberResult finish_number(bool negative, uint64_t digits, int64_t power) {
  const float zero = negative ? -0.0f : 0.0f;
  if (digits == 0) return {zero, 0};
  // Here 10^power <= value < 10^(power + 18).
  if (power >= 39) return {0.0f, kRealOverflow};
  if (power + kSignificantDigits < -50) return {zero, 0};  // far below half the smallest denormal
  const double value = to_double(digits, power);
  if (value > kLargestFloat) return {0.0f, kRealOverflow};
  const float single = static_cast<float>(value);
  return {negative ? -single : single, 0};
}

// What a byte is to the scan of a line: a blank (a line end is one), a
// comma, the first byte of a number, or anything else, which the general
// path looks at.
enum ScanClass : uint8_t { kScanOther = 0, kScanBlank, kScanComma, kScanNumber };

constexpr std::array<uint8_t, 256> kScanClass = [] {
  std::array<uint8_t, 256> t{};
  t[' '] = t['\t'] = t['\n'] = kScanBlank;
  t[','] = kScanComma;
  for (unsigned c = '0'; c <= '9'; ++c) t[c] = kScanNumber;
  t['+'] = t['-'] = t['.'] = kScanNumber;
  return t;
}();

// The bytes that certainly end a value where they stand: the separators,
// and a CR, since the rest of its line is never seen.
constexpr std::array<bool, 256> kEndsValue = [] {
  std::array<bool, 256> t{};
  for (const unsigned char c : {' ', '\t', ',', '/', '\n', '\r'}) t[c] = true;
  return t;
}();

// Takes the digits at p into `digits` (which wraps past 19 of them) and
// returns where they end: at the first byte that is not a digit, or at
// `end` unless kStopped, where the byte at `end` is a NUL and so stops them.
template <bool kStopped>
inline const char* take_digits_to(const char* p, const char* end, uint64_t& digits) {
  uint64_t v = digits;
  for (; kStopped || p != end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d > 9) break;
    v = v * 10 + d;
  }
  digits = v;
  return p;
}

// Most values are numbers of at most 18 digits with or without an
// exponent, followed by a separator, all within the reader's window. Such a
// value is taken and converted from [p, end) in one pass, and its end
// returned; anything else (a star, a quote, a long or invalid value, a value
// out of range, a value that reaches the end of the window or is followed by
// a 0x1A or NUL byte) gives nullptr and is left to the general path, which
// converts the same way. With kStopped the byte at `end` may be read and is
// a NUL, so no scan needs a bound: each one stops there at the latest, and
// a value that reaches it is not ended by it. Requires p != end.
template <bool kStopped>
inline const char* take_number(const char* p, const char* end, float& number) {
  const auto at_end = [end](const char* q) { return !kStopped && q == end; };
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const char* const first = p;
  uint64_t digits = 0;
  p = take_digits_to<kStopped>(p, end, digits);
  std::ptrdiff_t count = p - first;
  int64_t power = 0;
  if (!at_end(p) && *p == '.') {
    const char* const fraction = ++p;
    p = take_digits_to<kStopped>(p, end, digits);
    power = -(p - fraction);
    count += p - fraction;
  }
  if (count == 0 || count > kSignificantDigits || at_end(p)) return nullptr;
  if (kEndsValue[static_cast<unsigned char>(*p)]) {
    // A plain decimal, the commonest value: at most 18 digits and no
    // exponent, so it is in range, and the quotient of two exact doubles
    // is rounded once, correctly.
    if (digits > kExactIntegers) return nullptr;  // rare: more than 15 digits
    const float single = static_cast<float>(static_cast<double>(digits) / kExactPowers[-power]);
    number = negative ? -single : single;
    return p;
  }
  // An exponent: a letter with an optional sign, or a sign alone, then digits.
  bool exponent_negative = false;
  const char c = *p;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++p;
    if (!at_end(p) && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
  } else if (c == '+' || c == '-') {
    exponent_negative = *p++ == '-';
  } else {
    return nullptr;
  }
  const char* const exponent_first = p;
  uint64_t exponent = 0;
  p = take_digits_to<kStopped>(p, end, exponent);
  if (p == exponent_first || p - exponent_first > 9 || at_end(p) ||
      !kEndsValue[static_cast<unsigned char>(*p)]) {
    return nullptr;
  }
  power += exponent_negative ? -static_cast<int64_t>(exponent) : static_cast<int64_t>(exponent);
  const NumberResult result = finish_number(negative, digits, power);
  if (result.condition != 0) return nullptr;
  number = result.value;
  return p;
}

// Takes blanks, commas and the numbers that take_number converts from the
// start of `window`, counting values into `taken` and storing them in
// target, until n values are taken or a byte needs the general path;
// returns the number of bytes taken.
template <bool kStopped>
std::size_t scan_window(std::string_view window, int32_t n, std::span<float> target, int32_t& taken,
                        bool& after_value) {
  const std::size_t room = target.size();
  const char* const start = window.data();
  const char* const end = start + window.size();
  const char* p = start;
  while (p != end) {
    const uint8_t kind = kScanClass[static_cast<unsigned char>(*p)];
    if (kind == kScanBlank) {
      ++p;
      continue;
    }
    if (kind == kScanComma) {
      ++p;
      if (!after_value && ++taken == n) break;
      after_value = false;
      continue;
    }
    if (kind != kScanNumber) break;
    float number;
    const char* const next = take_number<kStopped>(p, end, number);
    if (next == nullptr) break;
    // The separator after the number is in the window; a blank, the
    // commonest, is taken here at once.
    p = *next == ' ' ? next + 1 : next;
    if (static_cast<std::size_t>(taken) < room) target[static_cast<std::size_t>(taken)] = number;
    after_value = true;
    if (++taken == n) break;
  }
  return static_cast<std::size_t>(p - start);
}

ReadResult failed(int condition, int32_t taken) {
  return ReadResult{ReadOutcome::kError, condition, taken};
}

}  // namespace

NumberResult parse_number(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  // The significand: value = digits x 10^power once the exponent is added.
  // Up to 18 digits in all, every digit is kept; with more, the careful
  // scan below keeps the first 18 significant ones.
  const char* const first = p;
  uint64_t digits = 0;
  int64_t power = 0;
  p = take_digits_to<false>(p, end, digits);
  std::ptrdiff_t count = p - first;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    p = take_digits_to<false>(p, end, digits);
    power = -(p - fraction);
    count += p - fraction;
  }
  if (count > kSignificantDigits) {
    digits = 0;
    power = 0;
    int kept = 0;
    bool point = false;
    for (const char* q = first; q != p; ++q) {
      if (*q == '.') {
        point = true;
        continue;
      }
      const int d = *q - '0';
      if (kept == 0 && d == 0) {
        if (point) --power;  // a leading zero only counts for its place
      } else if (kept < kSignificantDigits) {
        digits = digits * 10 + static_cast<uint64_t>(d);
        ++kept;
        if (point) --power;
      } else if (!point) {
        ++power;  // past the eighteenth digit only the place counts: cut, not rounded
      }
    }
  }

  // The exponent: a letter with an optional sign, or a sign alone, and in
  // either case at least one digit.
  if (p != end) {
    bool exponent_negative = false;
    if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd') {
      ++p;
      if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    } else if (*p == '+' || *p == '-') {
      exponent_negative = *p++ == '-';
    } else {
      return {0.0f, kInvalidReal};
    }
    if (p == end) return {0.0f, kInvalidReal};
    int64_t exponent = 0;
    for (; p != end; ++p) {
      if (!is_digit(*p)) return {0.0f, kInvalidReal};
      exponent = std::min(exponent * 10 + (*p - '0'), kExponentCeiling);
    }
    power += exponent_negative ? -exponent : exponent;
  }

  return finish_number(negative, digits, power);
}

ReadResult read_values(TextReader& reader, int32_t n, std::span<float> target) {
  if (n <= 0) {
    const int c = reader.peek();
    if (c == TextReader::kEnd) return ReadResult{ReadOutcome::kEndOfFile, 0, 0};
    if (c == TextReader::kFailed || !reader.skip_line()) return failed(kReadRefused, 0);
    return ReadResult{};
  }

  const std::size_t room = target.size();
  int32_t taken = 0;
  // A comma right after a value is that value's separator; any other comma
  // stands for a null value.
  bool after_value = false;

  while (taken < n) {
    // The common bytes are taken straight from the window: blanks, commas
    // and numbers that take_number converts. The first byte it cannot judge
    // goes to the general step below, which sees the text as the reader
    // shows it; then the scan goes on.
    const std::string_view window = reader.window();
    if (!window.empty()) {
      const std::size_t used = reader.window_is_stopped()
                                   ? scan_window<true>(window, n, target, taken, after_value)
                                   : scan_window<false>(window, n, target, taken, after_value);
      reader.take(used);
      if (taken == n) break;
    }

    int c = reader.peek();
    switch (c) {
      case ' ':
      case '\t':
      case '\n':  // a line end separates like a blank
        reader.advance();
        continue;
      case ',':
        reader.advance();
        if (!after_value) ++taken;
        after_value = false;
        continue;
      case '/':
        reader.advance();
        if (!reader.skip_line()) return failed(kReadRefused, taken);
        return ReadResult{ReadOutcome::kDone, 0, taken};
      case TextReader::kEnd: return ReadResult{ReadOutcome::kEndOfFile, 0, taken};
      case TextReader::kFailed: return failed(kReadRefused, taken);
      case '\'':
      case '(': return failed(kInvalidNumber, taken);  // text or a pair, never a number
      default: break;
    }

    float number = 0.0f;
    Value token;
    collect_value(reader, token);
    if (token.length > kLongestValue) return failed(kInvalidReal, taken);
    std::string_view value(token.text, static_cast<std::size_t>(token.length));
    int64_t copies = 1;
    if (token.star >= 0) {
      const std::size_t prefix = static_cast<std::size_t>(token.star) + 1;
      if (!parse_repeat_count(value.substr(0, prefix - 1), copies)) {
        return failed(kRepeatNotPositive, taken);
      }
      value.remove_prefix(prefix);
      c = reader.peek();
      if (value.empty() && copies == 1 && (c == ' ' || c == '\t')) {
        // "1* 5" is 5: the repeated value may follow after blanks, but only
        // on the same line.
        while (c == ' ' || c == '\t') {
          reader.advance();
          c = reader.peek();
        }
        if (!is_separator(c)) {
          // The value after the blanks is a value of its own: it is measured
          // and judged alone, as if "1*" had not stood before it, and any
          // star in it is a second one.
          token.length = 0;
          token.star = -1;
          collect_value(reader, token);
          if (token.length > kLongestValue) return failed(kInvalidReal, taken);
          if (token.star >= 0) return failed(kMultipleRepeat, taken);
          value = std::string_view(token.text, static_cast<std::size_t>(token.length));
        }
      } else if (value.find('*') != std::string_view::npos) {
        return failed(kMultipleRepeat, taken);
      }
    }

    const bool null = value.empty();
    if (!null) {
      if (value[0] == '\'' || value[0] == '(') return failed(kInvalidNumber, taken);
      const NumberResult parsed = parse_number(value);
      if (parsed.condition != 0) return failed(parsed.condition, taken);
      number = parsed.value;
    }
    // Copies the read no longer needs are dropped.
    const int32_t use = static_cast<int32_t>(std::min<int64_t>(copies, n - taken));
    if (!null) {
      const std::size_t stored = std::min(static_cast<std::size_t>(taken + use), room);
      for (std::size_t i = static_cast<std::size_t>(taken); i < stored; ++i) target[i] = number;
    }
    taken += use;
    after_value = true;
  }

  if (!reader.skip_line()) return failed(kReadRefused, taken);
  return ReadResult{ReadOutcome::kDone, 0, taken};
}

}  // namespace lpplot
