#include "core/free_format_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "record_io/io_failure.h"

namespace lpplot {

namespace {

constexpr int kLongestValue = 100;       // characters; a longer value is invalid
constexpr int kSignificantDigits = 18;   // digits of a number that count for more than their place
constexpr double kLargestFloat = 3.4028234663852886e+38;
constexpr int64_t kExponentCeiling = 1'000'000;  // far beyond any float, so clamping changes nothing
constexpr int64_t kRepeatCeiling = int64_t{1} << 40;  // more copies than any read can take

bool is_separator(int c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\n' || c < 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes the characters of a value up to the separator after it (which stays
// unread), appending them to buffer[length..]. Stops once the value is known
// to be too long: such a value ends the read, so the rest of it is never
// needed. Returns the new length, at most kLongestValue + 1.
int collect_value(TextReader& reader, char* buffer, int length) {
  for (;;) {
    const int c = reader.peek();
    if (is_separator(c) || length > kLongestValue) return length;
    buffer[length++] = static_cast<char>(c);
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

// digits x 10^power, rounded correctly to a double; digits < 10^18 and the
// value lies well inside the range of normal doubles.
double to_double(uint64_t digits, int64_t power) {
  // Both operands are exact, so the one rounding of the product or quotient
  // is the correct one.
  static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kExactIntegers = uint64_t{1} << 53;
  if (digits <= kExactIntegers && power >= -22 && power <= 22) {
    const double d = static_cast<double>(digits);
    return power >= 0 ? d * kExactPowers[power] : d / kExactPowers[-power];
  }
  char text[48];
  char* end = std::to_chars(text, text + sizeof text, digits).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, power).ptr;
  double value = 0.0;
  std::from_chars(text, end, value, std::chars_format::scientific);
  return value;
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
  uint64_t digits = 0;
  int kept = 0;
  int64_t power = 0;
  bool point = false;
  for (; p != end; ++p) {
    const char c = *p;
    if (is_digit(c)) {
      const int d = c - '0';
      if (kept == 0 && d == 0) {
        if (point) --power;  // a leading zero only counts for its place
      } else if (kept < kSignificantDigits) {
        digits = digits * 10 + static_cast<uint64_t>(d);
        ++kept;
        if (point) --power;
      } else if (!point) {
        ++power;  // past the eighteenth digit only the place counts: truncated
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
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

  const float zero = negative ? -0.0f : 0.0f;
  if (digits == 0) return {zero, 0};
  // 10^(magnitude - 1) <= value < 10^magnitude.
  const int64_t magnitude = power + kept;
  if (magnitude > 39) return {0.0f, kRealOverflow};
  // Far below half the smallest denormal float.
  if (magnitude < -50) return {zero, 0};
  const double value = to_double(digits, power);
  if (value > kLargestFloat) return {0.0f, kRealOverflow};
  const float single = static_cast<float>(value);
  return {negative ? -single : single, 0};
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
  char buffer[kLongestValue + 1];

  while (taken < n) {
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
      case TextReader::kEnd:
        return ReadResult{ReadOutcome::kEndOfFile, 0, taken};
      case TextReader::kFailed:
        return failed(kReadRefused, taken);
      case '\'':
      case '(':
        return failed(kInvalidNumber, taken);  // text or a pair, never a number
      default:
        break;
    }

    int length = collect_value(reader, buffer, 0);
    if (length > kLongestValue) return failed(kInvalidReal, taken);
    std::string_view value(buffer, static_cast<std::size_t>(length));
    int64_t copies = 1;
    if (const auto star = value.find('*'); star != std::string_view::npos) {
      if (!parse_repeat_count(value.substr(0, star), copies)) {
        return failed(kRepeatNotPositive, taken);
      }
      const int prefix = static_cast<int>(star) + 1;
      value.remove_prefix(static_cast<std::size_t>(prefix));
      c = reader.peek();
      if (value.empty() && copies == 1 && (c == ' ' || c == '\t')) {
        // "1* 5" is 5: the repeated value may follow after blanks, but only
        // on the same line.
        while (c == ' ' || c == '\t') {
          reader.advance();
          c = reader.peek();
        }
        if (!is_separator(c)) {
          length = collect_value(reader, buffer, length);
          if (length > kLongestValue) return failed(kInvalidReal, taken);
          value = std::string_view(buffer + prefix, static_cast<std::size_t>(length - prefix));
        }
      }
      if (value.find('*') != std::string_view::npos) return failed(kMultipleRepeat, taken);
    }

    const bool null = value.empty();
    float number = 0.0f;
    if (!null) {
      if (value[0] == '\'' || value[0] == '(') return failed(kInvalidNumber, taken);
      const NumberResult parsed = parse_number(value);
      if (parsed.condition != 0) return failed(parsed.condition, taken);
      number = parsed.value;
    }
    // Copies the read no longer needs are dropped.
    const int32_t use = static_cast<int32_t>(std::min<int64_t>(copies, n - taken));
    for (int32_t i = 0; i < use; ++i, ++taken) {
      if (!null && static_cast<std::size_t>(taken) < room) target[static_cast<std::size_t>(taken)] = number;
    }
    after_value = true;
  }

  if (!reader.skip_line()) return failed(kReadRefused, taken);
  return ReadResult{ReadOutcome::kDone, 0, taken};
}

}  // namespace lpplot
