#include "core/value_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>

#include "base/io_failure.h"
#include "base/library_compat.h"
#include "core/byte_class.h"

namespace lpplot {

namespace {

constexpr int kLongestValue = 100;      // characters; a longer value is invalid
constexpr int kSignificantDigits = 18;  // digits of a number that count for more than their place
constexpr double kLargestFloat = 3.4028234663852886e+38;
// Far beyond any float, so clamping an exponent to it changes nothing.
constexpr int64_t kExponentCeiling = 1'000'000;
constexpr int64_t kRepeatCeiling = int64_t{1} << 40;  // more copies than any read can take

// ---------------------------------------------------------------------------
// The number grammar: [sign] [digits] [. [digits]] [exponent], where the
// exponent is a letter E, e, D or d with an optional sign, or a sign alone,
// and in either case at least one digit. Both the scan of the window and
// the general path read numbers with scan_number and convert them with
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
  Digits digits(const char* p, uint64_t value) const {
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
[[gnu::noinline]] ScannedNumber keep_significant_digits(const char* first, const char* last) {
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
  if (scan.holds(p, kSign)) number.negative = *p++ == '-';
  const char* const first = p;
  const Digits whole = scan.digits(p, 0);
  p = whole.end;
  number.digits = whole.value;
  std::ptrdiff_t count = p - first;
  if (scan.holds(p, kPoint)) {
    const Digits fraction = scan.digits(++p, number.digits);
    number.power = -(fraction.end - p);
    count += fraction.end - p;
    p = fraction.end;
    number.digits = fraction.value;
  }
  if (count > kSignificantDigits) {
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
[[gnu::noinline]] double to_double_by_library(uint64_t digits, int64_t power) {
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

// The bytes that certainly end a number where they stand: the separators,
// and a CR, since the rest of its line is never seen.
constexpr uint16_t kEndsNumber = kSeparator | kCarriageReturn;

// A number whose value no element receives only needs judging, not
// converting: the end of the number at p, when it is followed by a byte of
// kEndsNumber and finish_number would certainly accept it; nullptr when
// only scan_number and finish_number can tell.
//
// Why the judgement is the same: the text taken is the number grammar
// itself, read the way scan_number reads it (a sign, digits, a point and
// digits, and an exponent only when a digit follows its mark), so it ends
// where scan_number's number ends. Its length is at most kLongestValue, so
// scan_number keeps it. With w characters before the point and exponent e,
// the value is below 10^(w + e); when w + e <= 38 that is below the largest
// float, and a value that small is never out of range (a tiny one becomes
// zero, which is no error). Everything else returns nullptr.
template <bool kStopped>
inline const char* check_number(const char* p, const char* end) {
  constexpr int64_t kSafeMagnitude = 38;  // 10^38 < the largest float
  const NumberScan<kStopped> scan{end};
  const char* const start = p;
  if (scan.holds(p, kSign)) ++p;
  const char* const first = p;
  p = scan.skip_digits(p);
  const std::ptrdiff_t whole = p - first;
  if (scan.holds(p, kPoint)) p = scan.skip_digits(p + 1);
  if (!scan.holds(p, kExponentLetter | kSign)) {
    // w is below the length, so a number this short needs no other test.
    if (p - start > kSafeMagnitude) return nullptr;
  } else {
    if (in_class(*p, kExponentLetter)) ++p;
    bool negative = false;
    if (scan.holds(p, kSign)) negative = *p++ == '-';
    const Digits exponent = scan.exponent(p);
    if (exponent.end == p) return nullptr;
    p = exponent.end;
    const auto power = static_cast<int64_t>(exponent.value);
    if (whole + (negative ? -power : power) > kSafeMagnitude || p - start > kLongestValue) {
      return nullptr;
    }
  }
  if ((!kStopped && p == end) || !in_class(*p, kEndsNumber)) return nullptr;
  return p;
}

// ---------------------------------------------------------------------------
// The values of a read that the window's scan leaves to the general path.

// A value's characters as taken so far: the first 101 at most (a longer
// value is invalid, so the rest is never needed), and where its first star
// stands.
struct Value {
  char text[kLongestValue + 1];
  int length = 0;
  int star = -1;

  std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
  // Longer than a value may be; the rest of it was left unread.
  bool too_long() const { return length > kLongestValue; }
};

// The bytes of the window that a value cannot simply be copied over.
constexpr uint16_t kStopsCopy = kStar | kSeparator | kNeedsCare;

// Takes the characters of a value up to the separator after it, which
// stays unread. A value too long stops being taken there; the rest of it
// then stays unread.
Value collect_value(TextReader& reader) {
  Value value;
  for (;;) {
    const std::string_view window = reader.window();
    const auto room = static_cast<std::size_t>(kLongestValue + 1 - value.length);
    const std::size_t limit = std::min(window.size(), room);
    std::size_t i = 0;
    for (; i < limit; ++i) {
      if (!in_class(window[i], kStopsCopy)) continue;
      if (!in_class(window[i], kStar)) break;
      if (value.star < 0) value.star = value.length + static_cast<int>(i);
    }
    if (i != 0) std::memcpy(value.text + value.length, window.data(), i);
    value.length += static_cast<int>(i);
    reader.take(i);
    if (value.too_long()) return value;
    if (i < window.size() && in_class(window[i], kSeparator)) return value;
    // The window is used up, or a CR, 0x1A or NUL stands next.
    const int c = reader.peek();
    if (c < 0 || shown_in_class(c, kSeparator)) return value;
    if (c == '*' && value.star < 0) value.star = value.length;
    value.text[value.length++] = static_cast<char>(c);
    reader.advance();
  }
}

// The repeat count before a star: a positive whole number written with
// digits only, or 0 when the text is none. Saturates, since no read takes
// that many values anyway.
int64_t repeat_count(std::string_view text) {
  int64_t count = 0;
  for (const char c : text) {
    if (!in_class(c, kDigit)) return 0;
    count = std::min(count * 10 + (c - '0'), kRepeatCeiling);
  }
  return count;
}

// The value that may follow "1*" after blanks, with the error number it
// ends the read with (0 for none).
struct ValueAfterBlanks {
  Value value;  // empty when none follows
  int condition = 0;
};

// ---------------------------------------------------------------------------
// One read of n values: the scan of the window, and the general steps.

// Where a read stands: the values taken so far, and whether the last thing
// taken was a value. A comma right after a value is that value's separator;
// any other comma stands for a null value.
struct ReadProgress {
  int32_t taken = 0;
  bool after_value = false;
};

// The general steps of a read, for the bytes that the scan of the window
// leaves to them; each works on the read's progress as handed over.
class ValueRead {
 public:
  ValueRead(TextReader& reader, int32_t n, std::span<float> target, ReadProgress progress)
      : reader_(reader), n_(n), target_(target), progress_(progress) {}

  ReadProgress progress() const { return progress_; }
  // The separator `c`: a blank or line end, a comma (a null value unless it
  // follows one), a slash, which ends the read and its line, or the end of
  // the text or a refused read. Empty while the read goes on.
  std::optional<ReadResult> take_separator(int c);
  // A value with its repeat rules: "r*v" stands for r copies of v and "r*"
  // for r null values. Returns 0, or the error number that ends the read.
  int take_value();
  ReadResult failed(int condition) const { return ended(ReadOutcome::kError, condition); }

 private:
  ValueAfterBlanks take_value_after_blanks();
  // `copies` of the value written `text` (null values when it is empty);
  // 0, or the error number that ends the read.
  int take_number(std::string_view text, int64_t copies);
  void take_copies(int64_t copies, const float* number);

  ReadResult ended(ReadOutcome outcome, int condition) const {
    return {outcome, condition, progress_.taken};
  }

  TextReader& reader_;
  const int32_t n_;
  const std::span<float> target_;
  ReadProgress progress_;
};

// Takes blanks, line ends, commas and numbers from the start of `window`
// until n values are taken or a byte needs the general steps, and returns
// where the read then stands. A number qualifies when it is followed by a
// separator or a CR within the window and converts without an error; a
// star, a quote, a long or invalid value, a value out of range, or one that
// reaches the end of the window or a 0x1A or NUL byte is left to the
// general steps, which convert the same way. With kJudgeRest, the values
// past the end of target are judged by check_number where it can; without,
// target has room for all n.
template <bool kStopped, bool kJudgeRest>
inline ReadProgress take_window_values(TextReader& reader, int32_t n, std::span<float> target,
                                       ReadProgress progress) {
  const std::string_view window = reader.window();
  const std::size_t room = target.size();
  const char* const start = window.data();
  const char* const end = start + window.size();
  int32_t taken = progress.taken;
  bool after_value = progress.after_value;
  const char* p = start;
  while (p != end) {
    const uint16_t classes = kByteClasses[static_cast<unsigned char>(*p)];
    if ((classes & (kBlank | kLineEnd)) != 0) {
      ++p;
      continue;
    }
    if ((classes & kComma) != 0) {
      ++p;
      if (!after_value && ++taken == n) break;
      after_value = false;
      continue;
    }
    if ((classes & kStartsNumber) == 0) break;
    const bool judged_only = kJudgeRest && static_cast<std::size_t>(taken) >= room;
    const char* next = judged_only ? check_number<kStopped>(p, end) : nullptr;
    if (next == nullptr) {
      const ScannedNumber number = scan_number<kStopped>(p, end, kLongestValue);
      next = number.end;
      if ((!kStopped && next == end) || !in_class(*next, kEndsNumber)) break;
      const NumberResult converted = finish_number(number);
      if (converted.condition != 0) break;
      if (!kJudgeRest || static_cast<std::size_t>(taken) < room) {
        target[static_cast<std::size_t>(taken)] = converted.value;
      }
    }
    // A blank after the number, the commonest separator, is taken at once.
    p = *next == ' ' ? next + 1 : next;
    after_value = true;
    if (++taken == n) break;
  }
  reader.take(static_cast<std::size_t>(p - start));
  return {taken, after_value};
}

// One read of n > 0 values. Its progress lives here, in registers, while
// the scan of the window takes nearly every value; the general steps get it
// handed over and hand it back.
template <bool kJudgeRest>
ReadResult read_some_values(TextReader& reader, int32_t n, std::span<float> target) {
  ReadProgress progress;
  while (progress.taken < n) {
    // The common bytes are taken straight from the window: blanks, commas
    // and numbers in it. The first byte that scan cannot judge goes to the
    // general steps below, which see the text as the reader shows it; then
    // the scan goes on.
    if (!reader.window().empty()) {
      progress = reader.window_is_stopped()
                     ? take_window_values<true, kJudgeRest>(reader, n, target, progress)
                     : take_window_values<false, kJudgeRest>(reader, n, target, progress);
      if (progress.taken == n) break;
    }
    ValueRead steps(reader, n, target, progress);
    const int c = reader.peek();
    if (c < 0 || shown_in_class(c, kSeparator)) {
      if (const std::optional<ReadResult> end = steps.take_separator(c)) return *end;
    } else if (const int condition = steps.take_value(); condition != 0) {
      return steps.failed(condition);
    }
    progress = steps.progress();
  }
  if (!reader.skip_line()) return ReadResult{ReadOutcome::kError, kReadRefused, progress.taken};
  return ReadResult{ReadOutcome::kDone, 0, progress.taken};
}

std::optional<ReadResult> ValueRead::take_separator(int c) {
  if (c == TextReader::kEnd) return ended(ReadOutcome::kEndOfFile, 0);
  if (c == TextReader::kFailed) return failed(kReadRefused);
  reader_.advance();
  if (c == ',') {
    if (!progress_.after_value) ++progress_.taken;
    progress_.after_value = false;
  } else if (c == '/') {
    if (!reader_.skip_line()) return failed(kReadRefused);
    return ended(ReadOutcome::kDone, 0);
  }
  return std::nullopt;
}

int ValueRead::take_value() {
  if (shown_in_class(reader_.peek(), kTextOrPair)) return kInvalidNumber;
  const Value value = collect_value(reader_);
  if (value.too_long()) return kInvalidReal;
  std::string_view text = value.view();
  int64_t copies = 1;
  if (value.star >= 0) {
    const auto star = static_cast<std::size_t>(value.star);
    copies = repeat_count(text.substr(0, star));
    if (copies <= 0) return kRepeatNotPositive;
    text.remove_prefix(star + 1);
    if (text.empty() && copies == 1) {
      const ValueAfterBlanks after = take_value_after_blanks();
      if (after.condition != 0) return after.condition;
      return take_number(after.value.view(), 1);
    }
    if (text.find('*') != std::string_view::npos) return kMultipleRepeat;
  }
  return take_number(text, copies);
}

int ValueRead::take_number(std::string_view text, int64_t copies) {
  if (text.empty()) {
    take_copies(copies, nullptr);
    return 0;
  }
  if (in_class(text[0], kTextOrPair)) return kInvalidNumber;
  const NumberResult parsed = parse_number(text);
  if (parsed.condition != 0) return parsed.condition;
  take_copies(copies, &parsed.value);
  return 0;
}

// "1* 5" is 5: after "1*" the repeated value may follow after blanks, but
// only on the same line. That value is measured and judged alone, as if
// "1*" had not stood before it, and any star in it is a second one. Leaves
// that value, empty when none follows, or the error number.
ValueAfterBlanks ValueRead::take_value_after_blanks() {
  int c = reader_.peek();
  if (!shown_in_class(c, kBlank)) return ValueAfterBlanks{};
  while (shown_in_class(c, kBlank)) {
    reader_.advance();
    c = reader_.peek();
  }
  if (c < 0 || shown_in_class(c, kSeparator)) return ValueAfterBlanks{};
  ValueAfterBlanks after{collect_value(reader_), 0};
  if (after.value.too_long()) {
    after.condition = kInvalidReal;
  } else if (after.value.star >= 0) {
    after.condition = kMultipleRepeat;
  }
  return after;
}

// Counts `copies` values, as many as the read still needs, and stores
// *number in those of them that have an element; a null value (no number)
// leaves its elements as they were.
void ValueRead::take_copies(int64_t copies, const float* number) {
  const auto use = static_cast<int32_t>(std::min<int64_t>(copies, n_ - progress_.taken));
  if (number != nullptr) {
    const auto first = static_cast<std::size_t>(progress_.taken);
    const std::size_t stored = std::min(first + static_cast<std::size_t>(use), target_.size());
    for (std::size_t i = first; i < stored; ++i) target_[i] = *number;
  }
  progress_.taken += use;
  progress_.after_value = true;
}

}  // namespace

NumberResult parse_number(std::string_view text) {
  const char* const end = text.data() + text.size();
  const ScannedNumber number =
      scan_number<false>(text.data(), end, static_cast<std::ptrdiff_t>(text.size()));
  if (number.end != end) return {0.0f, kInvalidReal};
  return finish_number(number);
}

ReadResult pass_row(TextReader& reader) {
  // The common row: blanks and line ends, a number that check_number
  // accepts, and the rest of its line up to an LF, all within the window.
  // There read_values(reader, 1, {}) takes the blanks and line ends alike,
  // takes that number as its one value (check_number accepts only what the
  // conversion accepts, ending where it ends), and then passes over the
  // rest of the line byte for byte up to the first LF, whatever the bytes
  // between; so the reader is left where it would be, with the same result.
  // Any other row, and a row that the window does not show whole, goes to
  // read_values from where it started, since nothing has been taken yet.
  const std::string_view window = reader.window();
  const char* const start = window.data();
  const char* const end = start + window.size();
  const char* p = start;
  while (p != end && in_class(*p, kBlank | kLineEnd)) ++p;
  if (p != end && in_class(*p, kStartsNumber)) {
    const char* const next =
        reader.window_is_stopped() ? check_number<true>(p, end) : check_number<false>(p, end);
    if (next != nullptr) {
      const void* lf = std::memchr(next, '\n', static_cast<std::size_t>(end - next));
      if (lf != nullptr) {
        reader.take(static_cast<std::size_t>(static_cast<const char*>(lf) + 1 - start));
        return ReadResult{ReadOutcome::kDone, 0, 1};
      }
    }
  }
  return read_values(reader, 1, {});
}

ReadResult read_values(TextReader& reader, int32_t n, std::span<float> target) {
  if (n > 0) {
    // The values past the end of target are only judged, which the scan
    // does apart, so that the common read, which stores every value, is not
    // crowded by the check.
    if (target.size() >= static_cast<std::size_t>(n))
      return read_some_values<false>(reader, n, target);
    return read_some_values<true>(reader, n, target);
  }
  // A read of no values passes over one line, whatever it holds.
  const int c = reader.peek();
  if (c == TextReader::kEnd) return ReadResult{ReadOutcome::kEndOfFile, 0, 0};
  if (c == TextReader::kFailed || !reader.skip_line()) {
    return ReadResult{ReadOutcome::kError, kReadRefused, 0};
  }
  return ReadResult{};
}

}  // namespace lpplot
