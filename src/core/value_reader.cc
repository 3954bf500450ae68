#include "core/value_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <optional>

#include "base/io_failure.h"
#include "core/byte_class.h"
#include "core/number_grammar.h"

namespace lpplot {

namespace {

constexpr int kLongestValue = 100;                    // characters; a longer value is invalid
constexpr int64_t kRepeatCeiling = int64_t{1} << 40;  // more copies than any read can take

using namespace number_grammar;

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
  // The byte after the digits: most often the separator, which ends the
  // number at once.
  const uint16_t after = scan.at_end(p) ? 0 : kByteClasses[static_cast<unsigned char>(*p)];
  if ((after & kEndsNumber) != 0) {
    // w is below the length, so a number this short needs no other test.
    return p - start > kSafeMagnitude ? nullptr : p;
  }
  if ((after & (kExponentLetter | kSign)) == 0) return nullptr;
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
  // follows one), a slash, which ends the read, or the end of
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

// Which values of a read are converted and stored; the others are only
// judged, by check_number where it can.
enum class Storing {
  kAll,       // target has room for all n values
  kInTarget,  // the values that have an element of target
  kMarked,    // the values whose element is marked in ReadOptions::stored
};

// Whether the value of `element` is only judged, not stored.
template <Storing kStoring>
constexpr bool only_judged(std::size_t element, std::size_t room, const bool* stored) {
  return (kStoring == Storing::kInTarget && element >= room) ||
         (kStoring == Storing::kMarked && !stored[element]);
}

// Takes blanks, line ends, commas and numbers from the start of `window`
// until n values are taken or a byte needs the general steps, and returns
// where the read then stands. A number qualifies when it is followed by a
// separator or a CR within the window and converts without an error; a
// star, a quote, a long or invalid value, a value out of range, or one that
// reaches the end of the window or a 0x1A or NUL byte is left to the
// general steps, which convert the same way. The values `storing` leaves
// out are judged by check_number where it can, and converted, like the
// others, where it cannot.
template <bool kStopped, Storing kStoring>
inline ReadProgress take_window_values(TextReader& reader, int32_t n, std::span<float> target,
                                       const bool* stored, ReadProgress progress) {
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
    const auto element = static_cast<std::size_t>(taken);
    const char* next =
        only_judged<kStoring>(element, room, stored) ? check_number<kStopped>(p, end) : nullptr;
    if (kStoring != Storing::kAll && next != nullptr) {
      // The values between the used columns, one blank apart as they mostly
      // are, are judged in a loop of their own: each step takes the blank
      // after a value, as below, and judges the next value where that is
      // one check_number accepts. Any other byte goes back to the loop
      // above, which sees it as it would have.
      for (;;) {
        p = *next == ' ' ? next + 1 : next;
        if (++taken == n || p == next || (!kStopped && p == end) ||
            !only_judged<kStoring>(static_cast<std::size_t>(taken), room, stored) ||
            !in_class(*p, kStartsNumber)) {
          break;
        }
        next = check_number<kStopped>(p, end);
        if (next == nullptr) break;
      }
      after_value = true;
      if (taken == n) break;
      continue;
    }
    if (next == nullptr) {
      const ScannedNumber number = scan_number<kStopped>(p, end, kLongestValue);
      next = number.end;
      if ((!kStopped && next == end) || !in_class(*next, kEndsNumber)) break;
      const NumberResult converted = finish_number(number);
      if (converted.condition != 0) break;
      if (kStoring == Storing::kAll || element < room) target[element] = converted.value;
    }
    // A blank after the number, the commonest separator, is taken at once.
    p = *next == ' ' ? next + 1 : next;
    after_value = true;
    if (++taken == n) break;
  }
  reader.take(static_cast<std::size_t>(p - start));
  return {taken, after_value};
}

// One read of n > 0 values, up to its last value or its slash: the rest
// of that line is left to the caller. Its progress lives here, in
// registers, while the scan of the window takes nearly every value; the
// general steps get it handed over and hand it back.
template <Storing kStoring>
inline ReadResult read_some_values(TextReader& reader, int32_t n, std::span<float> target,
                                   const bool* stored) {
  ReadProgress progress;
  while (progress.taken < n) {
    // The common bytes are taken straight from the window: blanks, commas
    // and numbers in it. The first byte that scan cannot judge goes to the
    // general steps below, which see the text as the reader shows it; then
    // the scan goes on.
    if (!reader.window().empty()) {
      progress = reader.window_is_stopped()
                     ? take_window_values<true, kStoring>(reader, n, target, stored, progress)
                     : take_window_values<false, kStoring>(reader, n, target, stored, progress);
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
  return ReadResult{ReadOutcome::kDone, 0, progress.taken};
}

// The reads that judge some values only, out of line, so that the common
// read, which stores every value, has the registers to itself.
[[gnu::noinline]] ReadResult read_marked_values(TextReader& reader, int32_t n,
                                                std::span<float> target, const bool* stored) {
  return read_some_values<Storing::kMarked>(reader, n, target, stored);
}
[[gnu::noinline]] ReadResult read_values_into_target(TextReader& reader, int32_t n,
                                                     std::span<float> target) {
  return read_some_values<Storing::kInTarget>(reader, n, target, nullptr);
}

std::optional<ReadResult> ValueRead::take_separator(int c) {
  if (c == TextReader::kEnd) return ended(ReadOutcome::kEndOfFile, 0);
  if (c == TextReader::kFailed) return failed(kReadRefused);
  reader_.advance();
  if (c == ',') {
    if (!progress_.after_value) ++progress_.taken;
    progress_.after_value = false;
  } else if (c == '/') {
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

NumberResult parse_number_stopped(const char* first, const char* last) {
  const ScannedNumber number = scan_number<true>(first, last, last - first);
  if (number.end != last) return {0.0f, kInvalidReal};
  return finish_number(number);
}

NumberResult parse_number(std::string_view text) {
  const char* const end = text.data() + text.size();
  const ScannedNumber number =
      scan_number<false>(text.data(), end, static_cast<std::ptrdiff_t>(text.size()));
  if (number.end != end) return {0.0f, kInvalidReal};
  return finish_number(number);
}

std::optional<double> parse_number_as_double(std::string_view text) {
  const char* const end = text.data() + text.size();
  const ScannedNumber number =
      scan_number<false>(text.data(), end, static_cast<std::ptrdiff_t>(text.size()));
  if (number.end != end) return std::nullopt;
  const uint64_t digits = number.digits;
  const int64_t power = number.power;
  // The same steps as finish_number, which rounds this double to a float;
  // here the double itself is the value.
  double value = 0.0;
  if (digits == 0 || power + kSignificantDigits < -50) {
    value = 0.0;
  } else if (digits <= kExactIntegers && static_cast<uint64_t>(-power) <= 22) {
    value = static_cast<double>(digits) / kExactPowers[-power];
  } else if (power >= 39) {
    return std::nullopt;
  } else if (digits <= kExactIntegers && power >= 0 && power <= 22) {
    value = static_cast<double>(digits) * kExactPowers[power];
  } else {
    value = to_double_by_library(digits, power);
  }
  if (value > kLargestFloat) return std::nullopt;
  return number.negative ? -value : value;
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

namespace {

// The lanes of `word` that hold an LF: the top bit of each zero byte of
// word ^ LFs. Only the lowest flagged lane is sure to be one; a borrow may
// flag lanes above it.
constexpr uint64_t line_feed_lanes(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  const uint64_t y = word ^ (kOnes * '\n');
  return (y - kOnes) & ~y & (kOnes * 0x80);
}

// pass_window_rows over a window that is stopped, or not.
template <bool kStopped>
int64_t pass_rows_of_window(TextReader& reader) {
  // Each row is the one pass_row takes by its common path: blanks and line
  // ends, a first value that check_number accepts, and the rest of its line
  // up to an LF, all within the window.
  const std::string_view window = reader.window();
  const char* const start = window.data();
  const char* const end = start + window.size();
  const char* p = start;
  int64_t rows = 0;
  for (;;) {
    // The byte at the end of a stopped window is a NUL, which stops this.
    while ((kStopped || p != end) && in_class(*p, kBlank | kLineEnd)) ++p;
    if (p == end) break;
    const char* lf = nullptr;
    uint64_t word = 0;
    uint64_t digits_end = 0;
    if constexpr (kStopped && std::endian::native == std::endian::little) {
      // The commonest first values, a whole number or a short decimal of
      // at most seven characters, and often the whole of a short row, are
      // judged in the word that starts the row. The bytes after the window
      // are NULs, which end no number.
      std::memcpy(&word, p, sizeof word);
      digits_end = non_digit_lanes(word);
    }
    // Digits, or digits, a point and more digits, that the word holds with
    // the byte after them: a number check_number accepts exactly when that
    // byte ends a number. Whole numbers are tried first, as they cost the
    // least; for a decimal, the point is the first byte that is no digit,
    // and clearing its lane leaves the byte that ends the digits after it.
    auto length = static_cast<std::size_t>(std::countr_zero(digits_end) >> 3);
    bool in_word = digits_end != 0 && length != 0 && in_class(p[length], kEndsNumber);
    if (!in_word && digits_end != 0 && length != 0 && p[length] == '.') {
      if (const uint64_t after_point = digits_end & (digits_end - 1); after_point != 0) {
        length = static_cast<std::size_t>(std::countr_zero(after_point) >> 3);
        in_word = in_class(p[length], kEndsNumber);
      }
    }
    if (in_word) {
      // The line feed lies after the number, and the window's NULs hold
      // none, so the lowest one of the word is the row's end.
      if (const uint64_t lanes = line_feed_lanes(word); lanes != 0) {
        lf = p + (std::countr_zero(lanes) >> 3);
      } else if (end - p > 8) {
        lf = static_cast<const char*>(
            std::memchr(p + 8, '\n', static_cast<std::size_t>(end - p - 8)));
      }
    } else if (in_class(*p, kStartsNumber)) {
      const char* const next = check_number<kStopped>(p, end);
      if (next == nullptr) break;
      lf = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
    }
    if (lf == nullptr) break;
    p = lf + 1;
    ++rows;
  }
  // Blanks and line ends in front of a read are passed over alike by any
  // read, so they may be taken with the rows.
  reader.take(static_cast<std::size_t>(p - start));
  return rows;
}

}  // namespace

int64_t pass_window_rows(TextReader& reader) {
  if (reader.window().empty()) return 0;
  return reader.window_is_stopped() ? pass_rows_of_window<true>(reader)
                                    : pass_rows_of_window<false>(reader);
}

ReadResult read_values(TextReader& reader, int32_t n, std::span<float> target) {
  return read_values(reader, n, target, ReadOptions{});
}

ReadResult read_values(TextReader& reader, int32_t n, std::span<float> target,
                       const ReadOptions& options) {
  ReadResult result;
  if (n > 0) {
    // The values that are only judged are told apart by the scan, so that
    // the common read, which stores every value, is not crowded by the
    // check.
    if (!options.stored.empty()) {
      assert(options.stored.size() >= static_cast<std::size_t>(n));
      result = read_marked_values(reader, n, target, options.stored.data());
    } else if (target.size() >= static_cast<std::size_t>(n)) {
      result = read_some_values<Storing::kAll>(reader, n, target, nullptr);
    } else {
      result = read_values_into_target(reader, n, target);
    }
    if (result.outcome != ReadOutcome::kDone) return result;
  } else {
    // A read of no values passes over one line, whatever it holds.
    const int c = reader.peek();
    if (c == TextReader::kEnd) return ReadResult{ReadOutcome::kEndOfFile, 0, 0};
    if (c == TextReader::kFailed) return ReadResult{ReadOutcome::kError, kReadRefused, 0};
  }
  if (options.rest == LineRest::kPassOver && !reader.skip_line()) {
    return ReadResult{ReadOutcome::kError, kReadRefused, result.taken};
  }
  return result;
}

}  // namespace lpplot
