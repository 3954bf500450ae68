#include "core/table_reader.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "base/io_failure.h"
#include "core/number_grammar.h"
#include "core/value_reader.h"

namespace lpplot {

namespace {

constexpr std::size_t kLongestNumber = 100;  // characters of a field that can be a number
constexpr std::size_t kShownBytes = 40;      // of a field's text in a report
constexpr std::size_t kBufferSize = 65536;

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_line_end(int c) { return c == '\n' || c == '\r'; }
bool is_end_mark(int c) { return c == 0x1A || c == 0; }

char separator_char(Separator separator) {
  switch (separator) {
    case Separator::kComma: return ',';
    case Separator::kSemicolon: return ';';
    case Separator::kTab: return '\t';
    case Separator::kSpace:
    case Separator::kAuto: break;
  }
  return ' ';
}

std::string shown_text(std::string_view text) {
  std::string shown(text.substr(0, kShownBytes));
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

// The text of one field as it is scanned: blanks and tabs at both ends are
// dropped (inside quotes or not), those inside kept as they stand, and only
// as much is kept as can still be a number or be shown; `length` is the
// whole trimmed length.
struct FieldText {
  std::array<char, kLongestNumber + 1> kept{};
  uint64_t length = 0;
  uint64_t since_first = 0;  // characters from the first that is no blank, on
  int64_t line = 0;

  // A text read where it stands in the buffer, which stops number scans
  // right after it (see Source).
  std::string_view in_place;
  bool is_in_place = false;
  // A number read while its end was found: its value is known already.
  bool judged = false;
  FieldValue value;

  void start(int64_t start_line) {
    is_in_place = false;
    judged = false;
    length = 0;
    since_first = 0;
    line = start_line;
  }
  void put(char c) {
    const bool blank = is_blank(static_cast<unsigned char>(c));
    if (blank && since_first == 0) return;
    if (since_first < kept.size()) kept[since_first] = c;
    ++since_first;
    // Blanks after the last other character are no part of the text.
    if (!blank) length = since_first;
  }
  void set_in_place(std::string_view text, int64_t start_line) {
    in_place = text;
    is_in_place = true;
    judged = false;
    length = text.size();
    line = start_line;
  }
  void set_number(std::string_view text, int64_t start_line, const NumberResult& number) {
    set_in_place(text, start_line);
    judged = true;
    value = number.condition == 0 ? FieldValue{FieldValue::kNumber, number.value, 0}
                                  : FieldValue{FieldValue::kNotNumber, 0.0f, number.condition};
  }
  std::string_view text() const {
    return is_in_place ? in_place
                       : std::string_view(kept.data(), std::min<uint64_t>(length, kept.size()));
  }
};

}  // namespace

std::string describe_fault(const FieldFault& fault) {
  return "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) +
         ": \"" + fault.text + "\"";
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// judge_field, told whether `text` stands in a buffer that stops number
// scans right after it.
[[gnu::always_inline]] inline FieldValue judge_text(std::string_view text, bool decimal_comma,
                                                    bool stopped) {
  if (text.empty()) return FieldValue{FieldValue::kEmpty, 0.0f, 0};
  const FieldValue not_number{FieldValue::kNotNumber, 0.0f, kInvalidReal};
  if (text.size() > kLongestNumber) return not_number;
  // The grammar reads a lone sign, a point or an exponent as zero; in a
  // table they mark a value that is missing, so the significand must hold
  // a digit: the first of its characters, or the one after its point.
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  const bool point = i < text.size() && (text[i] == '.' || (decimal_comma && text[i] == ','));
  if (point) ++i;
  if (i >= text.size() || !is_digit(text[i])) return not_number;
  const auto value_of = [](const NumberResult& number) {
    if (number.condition != 0) return FieldValue{FieldValue::kNotNumber, 0.0f, number.condition};
    return FieldValue{FieldValue::kNumber, number.value, 0};
  };
  const std::size_t comma = decimal_comma ? text.find(',') : std::string_view::npos;
  if (comma == std::string_view::npos) {
    return value_of(stopped ? parse_number_stopped(text.data(), text.data() + text.size())
                            : parse_number(text));
  }
  // One comma and no point: the comma is the decimal point.
  if (text.find(',', comma + 1) == std::string_view::npos &&
      text.find('.') == std::string_view::npos) {
    std::array<char, kLongestNumber> copy;
    std::copy(text.begin(), text.end(), copy.begin());
    copy[comma] = '.';
    return value_of(parse_number(std::string_view(copy.data(), text.size())));
  }
  return value_of(parse_number(text));
}

}  // namespace

FieldValue judge_field(std::string_view text, bool decimal_comma) {
  return judge_text(text, decimal_comma, false);
}

// The bytes of the file through a buffer: a byte-order mark at the very
// start is dropped, and a run of 0x1A and NUL bytes that reaches the end of
// the file is not part of it. Line ends are shown as they stand; the
// scanner counts them.
struct TableReader::Source {
  static constexpr int kEnd = -1;
  static constexpr int kFailed = -2;

  explicit Source(File& f) : file(f), buffer(kBufferSize + kStop) {}

  File& file;
  std::vector<char> buffer;
  std::size_t next = 0;
  std::size_t end = 0;
  bool done = false;
  int error = 0;
  // Bytes from `next` that are ordinary though they are end marks: the run
  // they belong to was found to go on before the end of the file.
  std::size_t ordinary = 0;

  // The next byte, or kEnd, or kFailed; called for every byte, so the
  // common case is inline and the rest out of line.
  [[gnu::always_inline]] int peek() {
    if (next != end) {
      const auto c = static_cast<unsigned char>(buffer[next]);
      if (c > 0x1A || !is_end_mark(c) || ordinary != 0) return c;
    }
    return peek_slow();
  }
  [[gnu::noinline]] int peek_slow() {
    if (next == end && !refill()) return error != 0 ? kFailed : kEnd;
    const auto c = static_cast<unsigned char>(buffer[next]);
    if (is_end_mark(c) && ordinary == 0) return marks_reach_end() ? kEnd : c;
    return c;
  }
  [[gnu::always_inline]] void advance() {
    ++next;
    if (ordinary != 0) --ordinary;
  }

  // Moves the unread bytes to the front and reads more behind them,
  // growing the buffer when it is full; false at the end or after a refusal.
  // The kStop bytes after the data are always NULs, which stop every scan
  // of a number (parse_number_stopped).
  bool refill(bool grow = false) {
    if (done) return false;
    if (next != 0) {
      std::memmove(buffer.data(), buffer.data() + next, end - next);
      end -= next;
      next = 0;
    }
    if (end == capacity()) {
      if (!grow) return true;
      buffer.resize(capacity() * 2 + kStop);
    }
    const Transfer got = file.read(std::span<char>(buffer.data() + end, capacity() - end));
    end += got.count;
    std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(end), kStop, '\0');
    if (got.error != 0) {
      error = got.error;
      done = true;
    } else if (got.count == 0) {
      done = true;
    }
    return next != end;
  }
  std::size_t capacity() const { return buffer.size() - kStop; }
  static constexpr std::size_t kStop = 16;

  // Whether nothing but 0x1A and NUL follows from `next` to the end of the
  // file; when something does, the run up to it is marked ordinary.
  bool marks_reach_end() {
    std::size_t i = next;
    for (;;) {
      while (i < end && is_end_mark(static_cast<unsigned char>(buffer[i]))) ++i;
      if (i < end) {
        ordinary = i - next;
        return false;
      }
      const std::size_t seen = i - next;
      if (!refill(true)) return error == 0;
      i = next + seen;
    }
  }

  Status start(const DataFile& data_file) {
    if (data_file.file->seek_to_start() != 0) {
      return Status::Fatal(io_failure(kReadRefused, kOpRewind, data_file.name));
    }
    next = end = ordinary = 0;
    done = false;
    error = 0;
    // A byte-order mark says the text is UTF-8; it is no part of a field.
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    while (end - next < kByteOrderMark.size() && refill(true)) {
    }
    if (std::string_view(buffer.data() + next, std::min(end - next, kByteOrderMark.size())) ==
        kByteOrderMark) {
      next += kByteOrderMark.size();
    }
    return Status::Ok();
  }
};

namespace {

// What ended a record.
enum class Scanned { kRecord, kSkipped, kEnd, kFailed };

// The number of the next field. A record of more fields than column
// numbers go (a line of gigabytes of commas) numbers the rest as the last.
int32_t next_column(int32_t column) {
  return column == std::numeric_limits<int32_t>::max() ? column : column + 1;
}

using Lines = TableReader::Lines;

// The content of a quoted field, from its opening quote on: the separator
// and line ends are ordinary characters there (each line end still counts a
// line), "" is one quote, and the end of the file closes it. Returns the
// character after the closing quote.
template <typename Source, typename Sink>
int scan_quoted(Source& source, int64_t& line, Sink& sink) {
  source.advance();
  for (int c = source.peek(); c >= 0; c = source.peek()) {
    source.advance();
    if (c == '"') {
      if (source.peek() != '"') break;
      source.advance();
    } else if (c == '\r') {
      if (source.peek() == '\n') {
        sink.put('\r');
        c = '\n';
        source.advance();
      }
      ++line;
    } else if (c == '\n') {
      ++line;
    }
    sink.put(static_cast<char>(c));
  }
  return source.peek();
}

// Reads one record of `source`, counting lines in `line`: a comment or a
// blank record is kSkipped; a record hands each of its fields to `sink`
// (begin(column, line), put(char) for each byte of its content, end()).
// `separator` is ' ' for runs of blanks, else the separator of quoted
// fields.
template <typename Source, typename Sink>
Scanned scan_record(Source& source, char separator, Lines& lines, Sink& sink) {
  int64_t& line = lines.line;
  uint64_t tabs = 0;
  int c = source.peek();
  for (; is_blank(c); c = source.peek()) {
    if (c == '\t') ++tabs;
    source.advance();
  }
  if (c == Source::kEnd) return Scanned::kEnd;
  if (c == Source::kFailed) return Scanned::kFailed;
  const auto end_line = [&] {
    // LF, CR LF and a lone CR each end one line.
    const int first = source.peek();
    source.advance();
    if (first == '\r' && source.peek() == '\n') source.advance();
    ++line;
  };
  if (c == '#' || is_line_end(c)) {
    for (; c >= 0 && !is_line_end(c); c = source.peek()) source.advance();
    if (c == Source::kFailed) return Scanned::kFailed;
    if (c != Source::kEnd) end_line();
    return Scanned::kSkipped;
  }
  int32_t column = 0;
  if (separator == ' ') {
    for (;;) {
      sink.begin(column = next_column(column), line);
      for (; c >= 0 && !is_blank(c) && !is_line_end(c); c = source.peek()) {
        sink.put(static_cast<char>(c));
        source.advance();
      }
      sink.end();
      while (is_blank(c)) {
        source.advance();
        c = source.peek();
      }
      if (c < 0 || is_line_end(c)) break;
    }
  } else {
    // The tabs passed over above were separators: the fields between them
    // are empty.
    if (separator == '\t') {
      for (; tabs != 0; --tabs) {
        sink.begin(column = next_column(column), line);
        sink.end();
      }
    }
    for (;;) {
      sink.begin(column = next_column(column), line);
      for (; c == ' ' || (c == '\t' && separator != '\t'); c = source.peek()) source.advance();
      if (c == '"') c = scan_quoted(source, line, sink);
      // Text after a closing quote is kept as part of the field.
      for (; c >= 0 && c != separator && !is_line_end(c); c = source.peek()) {
        sink.put(static_cast<char>(c));
        source.advance();
      }
      sink.end();
      if (c != separator) break;
      source.advance();
      c = source.peek();
    }
  }
  if (c == Source::kFailed) return Scanned::kFailed;
  lines.record_end = line;
  if (c != Source::kEnd) end_line();
  return Scanned::kRecord;
}

// What each byte is to fast_record and plain_number_row: part of a field,
// a separator (blanks too, between fields split by blanks), a byte that
// needs scan_record, or the end of the line.
// (LF ends the line; fast_record, which knows where the line ends before
// it looks at its bytes, never meets it.)
enum ByteKind : uint8_t { kPart = 0, kSeparates = 1, kNeedsScan = 2, kLineEnd = 3 };

std::array<uint8_t, 256> byte_kinds(char separator) {
  std::array<uint8_t, 256> kinds{};
  kinds['\r'] = kinds[0] = kinds[0x1A] = kNeedsScan;
  kinds['\n'] = kLineEnd;
  if (separator == ' ') {
    kinds[' '] = kinds['\t'] = kSeparates;
  } else {
    kinds['"'] = kNeedsScan;
    kinds[static_cast<unsigned char>(separator)] = kSeparates;
  }
  return kinds;
}

enum class Fast { kRecord, kSkipped, kNotFast };

// The common record, read where it stands in the buffer: a whole line
// there, with none of the bytes that need scan_record (a quote in a file of
// quoted fields, a CR but the one before its LF, 0x1A, NUL). The texts of
// the used fields are left in place, each followed by a byte that stops a
// number scan. kNotFast leaves the record untouched for scan_record.
// A used field that is a number, read while its end is found: [first,
// record_end) holds the field and what follows it in the record. Returns
// where the field's separator stands (with blanks as separators, the next
// field's start), or record_end, when the field is a number by the
// grammar's own reading; else nullptr, and the field is scanned and judged
// as any other. The number's end is where the grammar stops, so the
// field's trimmed text is exactly that number, which parse_number_stopped
// would read with the same result (read_number_prefix); a significand
// without a digit is left to the judging.
inline const char* read_number_field(const char* first, const char* record_end, char separator,
                                     FieldText& field, int64_t line) {
  // Blanks around a field's text; a tab is one only where it separates none.
  const auto pad = [separator](char c) { return c == ' ' || (c == '\t' && separator != '\t'); };
  const char* a = first;
  while (a != record_end && pad(*a)) ++a;
  const char* d = a;
  if (d != record_end && (*d == '+' || *d == '-')) ++d;
  if (d != record_end && *d == '.') ++d;
  if (d == record_end || !is_digit(*d)) return nullptr;
  const NumberPrefix prefix = read_number_prefix(a, kLongestNumber);
  const char* const e = prefix.end;
  if (e == a) return nullptr;
  const char* t = e;
  while (t != record_end && pad(*t)) ++t;
  const bool ends_field = t == record_end || (separator == ' ' ? t != e : *t == separator);
  if (!ends_field) return nullptr;
  field.set_number(std::string_view(a, static_cast<std::size_t>(e - a)), line, prefix.number);
  return t;
}

template <typename Source, typename Fields>
Fast fast_record(Source& source, char separator, const std::array<uint8_t, 256>& kinds,
                 Lines& lines, Fields& fields) {
  constexpr std::size_t kWindow = 4096;
  if (source.ordinary != 0) return Fast::kNotFast;
  if (source.end - source.next < kWindow) source.refill();
  const char* const base = source.buffer.data();
  const char* q = base + source.next;
  const char* const lf = static_cast<const char*>(std::memchr(q, '\n', source.end - source.next));
  if (lf == nullptr) return Fast::kNotFast;
  const char* const record_end = lf > q && lf[-1] == '\r' ? lf - 1 : lf;
  const auto kind = [&](const char* at) { return kinds[static_cast<unsigned char>(*at)]; };
  if (separator == '\t') {
    // Leading tabs are separators there: scan_record counts them.
    if (q != record_end && is_blank(*q)) return Fast::kNotFast;
  } else {
    while (q != record_end && is_blank(*q)) ++q;
  }
  const int64_t line = lines.line;
  if (q == record_end || *q == '#') {
    for (const char* c = q; c != record_end; ++c) {
      if (*c == '\r') return Fast::kNotFast;
    }
  } else {
    int32_t column = 0;
    for (;;) {
      const char* const first = q;
      fields.begin(column = next_column(column), line);
      if (fields.current != nullptr) {
        if (const char* t =
                read_number_field(first, record_end, separator, *fields.current, line)) {
          q = t;
          if (q == record_end) break;
          if (separator != ' ') ++q;  // past the separator
          continue;
        }
      }
      while (q != record_end && kind(q) == kPart) ++q;
      if (q != record_end && kind(q) == kNeedsScan) return Fast::kNotFast;
      const char* a = first;
      const char* b = q;
      while (a != b && is_blank(*a)) ++a;
      while (b != a && is_blank(b[-1])) --b;
      if (fields.current != nullptr) {
        fields.current->set_in_place(std::string_view(a, static_cast<std::size_t>(b - a)), line);
      }
      if (q == record_end) break;
      ++q;
      if (separator == ' ') {
        while (q != record_end && is_blank(*q)) ++q;
        if (q == record_end) break;
      }
    }
  }
  lines.record_end = line;
  ++lines.line;
  source.next = static_cast<std::size_t>(lf + 1 - base);
  // A comment or a blank record handed no field on.
  return fields.field_count == 0 ? Fast::kSkipped : Fast::kRecord;
}

// The commonest row, read in one pass where it stands in the buffer: a
// whole line there whose used fields are all numbers that the grammar reads
// as their ends are found, none of them out of range, and whose other bytes
// hold none that need scan_record. Their values go to numbers[j] for
// columns[j] (distinct, ascending); the fields of other columns are passed
// over, and what follows the last used one is only looked at for the bytes
// that would make the record something else. Anything else (a comment or
// blank record, a missing or failing field, a quote, a lone CR, an end
// mark, a line that goes on past the buffer) leaves the source untouched
// and returns false, and the row is read the general way, which gives the
// same values for the rows taken here. (The separator is a template
// argument: the row's every byte is tested against it.) The line's end is
// found as its bytes are passed: every scan stops at it, since LF and CR
// are none of a number, a blank or a field's ordinary bytes, and the NULs
// after the buffer's data stop them there.
// The row itself, from the line's start q in a buffer whose data are
// followed by the stop bytes: where the line after it starts, or nullptr
// for a row the fast way does not take. Neither the source nor the line
// count is touched, so that a run of rows keeps them in registers.
template <char kSeparator, bool kEveryColumnUpToTheLast>
[[gnu::always_inline]] inline const char* plain_number_line(const char* q,
                                                            const std::array<uint8_t, 256>& kinds,
                                                            std::span<const int32_t> columns,
                                                            std::span<float> numbers) {
  const auto kind = [&kinds](const char* at) { return kinds[static_cast<unsigned char>(*at)]; };
  // LF, or the CR of CR LF (a CR alone needs scan_record).
  const auto at_line_end = [](const char* at) {
    return *at == '\n' || (*at == '\r' && at[1] == '\n');
  };
  const auto pad = [](char c) { return c == ' ' || (kSeparator != '\t' && c == '\t'); };
  // A line that starts with a digit, the commonest, is none of these.
  if (static_cast<unsigned char>(*q - '0') > 9) {
    if (kSeparator == '\t') {
      if (is_blank(*q)) return nullptr;
    } else {
      while (is_blank(*q)) ++q;
    }
    if (at_line_end(q) || *q == '#') return nullptr;
  }
  int32_t column = 1;
  for (std::size_t slot = 0;; ++column) {
    // The fields before the next used one are only passed over (there are
    // none when the row uses every column up to its last).
    for (; !kEveryColumnUpToTheLast && column != columns[slot]; ++column) {
      while (kind(q) == kPart) ++q;
      if (kind(q) == kNeedsScan && !at_line_end(q)) return nullptr;
      if (kSeparator == ' ') {
        while (is_blank(*q)) ++q;
      }
      if (at_line_end(q)) return nullptr;  // a used column is missing
      if (kSeparator != ' ') ++q;
    }
    // Blanks and tabs are the only bytes up to ' ' that a field can start
    // with here, so one test passes over a field that has none.
    if (static_cast<unsigned char>(*q) <= ' ') {
      while (pad(*q)) ++q;
    }
    // The significand needs a digit: the first character, or the one
    // after a sign, a point or both.
    if (static_cast<unsigned char>(*q - '0') > 9) {
      const char* d = q;
      if (*d == '+' || *d == '-') ++d;
      if (*d == '.') ++d;
      if (!is_digit(*d)) return nullptr;
    }
    const NumberPrefix prefix = read_number_prefix(q, kLongestNumber);
    if (prefix.number.condition != 0) return nullptr;
    // (A prefix too long to read ends where it starts, at a byte that is
    // neither a blank nor a separator: refused below.)
    const char* const e = prefix.end;
    q = e;
    numbers[slot] = prefix.number.value;
    // The commonest ends of a number: its separator right after it, or
    // the line's end right after the last used one.
    if (kSeparator != ' ' && *q == kSeparator) {
      if (++slot == columns.size()) break;
      ++q;
      continue;
    }
    if (*q == '\n' && slot + 1 == columns.size()) return q + 1;
    while (pad(*q)) ++q;
    const bool line_end = at_line_end(q);
    if (!line_end && (kSeparator == ' ' ? q == e : *q != kSeparator)) return nullptr;
    if (++slot == columns.size()) break;
    if (line_end) return nullptr;  // a used column is missing
    if (kSeparator != ' ') ++q;
  }
  // The rest of the record: only a byte that needs scan_record matters.
  for (;; ++q) {
    const uint8_t k = kind(q);
    if (k == kLineEnd) break;
    if (k == kNeedsScan) {
      if (*q != '\r' || q[1] != '\n') return nullptr;
      ++q;
      break;
    }
  }
  return q + 1;
}

// The bytes of a line that the fast way reads without asking for more:
// with fewer in the buffer, it is refilled first.
constexpr std::size_t kPlainWindow = 4096;

template <char kSeparator, bool kEveryColumnUpToTheLast, typename Source>
[[gnu::always_inline]] inline bool plain_number_row(Source& source,
                                                    const std::array<uint8_t, 256>& kinds,
                                                    std::span<const int32_t> columns,
                                                    std::span<float> numbers, Lines& lines) {
  if (source.ordinary != 0 || columns.empty()) return false;
  if (source.end - source.next < kPlainWindow) source.refill();
  const char* const base = source.buffer.data();
  const char* const next = plain_number_line<kSeparator, kEveryColumnUpToTheLast>(
      base + source.next, kinds, columns, numbers);
  if (next == nullptr) return false;
  lines.record_end = lines.line;
  ++lines.line;
  source.next = static_cast<std::size_t>(next - base);
  return true;
}

template <typename Source>
bool plain_number_row(Source& source, char separator, const std::array<uint8_t, 256>& kinds,
                      std::span<const int32_t> columns, std::span<float> numbers, Lines& lines) {
  switch (separator) {
    case ',': return plain_number_row<',', false>(source, kinds, columns, numbers, lines);
    case ';': return plain_number_row<';', false>(source, kinds, columns, numbers, lines);
    case '\t': return plain_number_row<'\t', false>(source, kinds, columns, numbers, lines);
    default: return plain_number_row<' ', false>(source, kinds, columns, numbers, lines);
  }
}

// As many plain rows as `numbers` holds, one after the other, as
// plain_number_row reads them, the values of each row after those of the
// one before; how many were read.
// (A function of its own: compiled apart from the general scan, its loop
// keeps what it needs in registers.)
template <char kSeparator, bool kEveryColumnUpToTheLast, typename Source>
[[gnu::noinline]] std::size_t plain_number_rows(Source& source,
                                                const std::array<uint8_t, 256>& kinds,
                                                std::span<const int32_t> columns,
                                                std::span<float> numbers, Lines& lines) {
  const std::size_t width = columns.size();
  if (width == 0 || source.ordinary != 0) return 0;
  const std::size_t rows = numbers.size() / width;
  std::size_t done = 0;
  // The place in the buffer is kept here while rows are read, and handed
  // back to the source for a refill and at the end.
  const char* base = source.buffer.data();
  const char* q = base + source.next;
  const char* data_end = base + source.end;
  for (; done != rows; ++done) {
    if (static_cast<std::size_t>(data_end - q) < kPlainWindow) {
      source.next = static_cast<std::size_t>(q - base);
      source.refill();
      base = source.buffer.data();
      q = base + source.next;
      data_end = base + source.end;
    }
    const char* const next = plain_number_line<kSeparator, kEveryColumnUpToTheLast>(
        q, kinds, columns, numbers.subspan(done * width, width));
    if (next == nullptr) break;
    q = next;
  }
  source.next = static_cast<std::size_t>(q - base);
  if (done != 0) {
    lines.record_end = lines.line + static_cast<int64_t>(done) - 1;
    lines.line += static_cast<int64_t>(done);
  }
  return done;
}

template <typename Source>
std::size_t plain_number_rows(Source& source, char separator, const std::array<uint8_t, 256>& kinds,
                              std::span<const int32_t> columns, std::span<float> numbers,
                              Lines& lines) {
  // Distinct ascending columns from 1 are every column up to the last when
  // the last is their count.
  if (!columns.empty() && columns.back() == static_cast<int32_t>(columns.size())) {
    switch (separator) {
      case ',': return plain_number_rows<',', true>(source, kinds, columns, numbers, lines);
      case ';': return plain_number_rows<';', true>(source, kinds, columns, numbers, lines);
      case '\t': return plain_number_rows<'\t', true>(source, kinds, columns, numbers, lines);
      default: return plain_number_rows<' ', true>(source, kinds, columns, numbers, lines);
    }
  }
  switch (separator) {
    case ',': return plain_number_rows<',', false>(source, kinds, columns, numbers, lines);
    case ';': return plain_number_rows<';', false>(source, kinds, columns, numbers, lines);
    case '\t': return plain_number_rows<'\t', false>(source, kinds, columns, numbers, lines);
    default: return plain_number_rows<' ', false>(source, kinds, columns, numbers, lines);
  }
}

// Every field's whole text, for the header: blanks and tabs at both ends
// dropped, those inside kept as they stand.
struct AllFields {
  std::vector<std::string> texts;
  std::string current;
  std::size_t length = 0;  // of `current` up to its last character that is no blank
  void begin(int32_t, int64_t) {
    current.clear();
    length = 0;
  }
  void put(char c) {
    const bool blank = is_blank(static_cast<unsigned char>(c));
    if (blank && current.empty()) return;
    current += c;
    if (!blank) length = current.size();
  }
  void end() {
    current.resize(length);
    texts.push_back(current);
  }
};

}  // namespace

// The fields of the used columns of one record, each kept once however
// often the run uses it.
struct TableReader::UsedFields {
  explicit UsedFields(const std::vector<int32_t>& used) : columns(used) {
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    in_order = columns == used;
    texts.resize(columns.size());
    numbers.resize(columns.size());
    for (const int32_t column : used) {
      slot_of_use.push_back(static_cast<std::size_t>(
          std::lower_bound(columns.begin(), columns.end(), column) - columns.begin()));
    }
  }

  std::vector<int32_t> columns;  // distinct, ascending
  std::vector<FieldText> texts;  // of columns[j]
  std::vector<float> numbers;    // their values, once judged
  std::vector<std::size_t> slot_of_use;
  bool in_order = false;             // the used columns are `columns` themselves
  std::array<uint8_t, 256> kinds{};  // fast_record's, for the separator in use
  std::size_t next_slot = 0;         // the first used column not reached yet
  FieldText* current = nullptr;
  int32_t field_count = 0;

  void reset() {
    next_slot = 0;
    current = nullptr;
    field_count = 0;
  }
  void begin(int32_t column, int64_t line) {
    field_count = column;
    current = nullptr;
    if (next_slot < columns.size() && columns[next_slot] == column) {
      current = &texts[next_slot++];
      current->start(line);
    }
  }
  void put(char c) {
    if (current != nullptr) current->put(c);
  }
  void end() {}

  // What a used field's text is as a value.
  static FieldValue value_of(const FieldText& field, bool decimal_comma) {
    if (field.judged) return field.value;
    if (field.length > kLongestNumber)
      return FieldValue{FieldValue::kNotNumber, 0.0f, kInvalidReal};
    return judge_text(field.text(), decimal_comma, field.is_in_place);
  }

  // Whether a used field of the record is neither a number nor empty.
  bool holds_text(bool decimal_comma) const {
    for (std::size_t j = 0; j < next_slot; ++j) {
      if (value_of(texts[j], decimal_comma).kind == FieldValue::kNotNumber) return true;
    }
    return false;
  }

  // Judges the used fields in the order of their numbers, keeping their
  // values in `numbers`: the first that is missing (its row ended on
  // `end_line`) or no number is the row's fault.
  std::optional<FieldFault> judge(int64_t end_line, bool decimal_comma) {
    for (std::size_t j = 0; j < columns.size(); ++j) {
      if (j >= next_slot) return FieldFault{end_line, columns[j], "", kInvalidReal};
      const FieldText& field = texts[j];
      const FieldValue value = value_of(field, decimal_comma);
      if (value.kind != FieldValue::kNumber) {
        return FieldFault{field.line, columns[j], shown_text(field.text()),
                          value.kind == FieldValue::kEmpty ? kInvalidReal : value.condition};
      }
      numbers[j] = value.value;
    }
    return std::nullopt;
  }
};

TableReader::TableReader(const DataFile& data_file, const TableOptions& options,
                         std::vector<int32_t> used_columns, bool names_used)
    : data_file_(data_file),
      options_(options),
      used_columns_(std::move(used_columns)),
      names_used_(names_used),
      separator_(options.separator),
      source_(std::make_unique<Source>(*data_file.file)),
      fields_(std::make_unique<UsedFields>(used_columns_)) {
  assert(data_file.file != nullptr);
}

TableReader::~TableReader() = default;

namespace {

// The separator that kAuto stands for: tab when the first record that is
// neither a comment nor blank holds a tab outside quotes, else ';' when it
// holds one, else ','. A quote opens only at the start of a field, which
// may start after any of the three.
template <typename Source>
StatusOr<Separator> choose_separator(Source& source, const DataFile& data_file) {
  Lines line;
  struct NoSink {
    void begin(int32_t, int64_t) {}
    void put(char) {}
    void end() {}
  } none;
  for (;;) {
    // Comments and blank records are passed over by the scanner; the first
    // other record is read here.
    int c = source.peek();
    while (is_blank(c)) {
      source.advance();
      c = source.peek();
    }
    if (c == Source::kFailed) break;
    if (c == Source::kEnd) return Separator::kComma;
    if (c != '#' && !is_line_end(c)) {
      bool tab = false;
      bool semicolon = false;
      bool field_start = true;
      for (; c >= 0 && !is_line_end(c); c = source.peek()) {
        source.advance();
        if (c == '"' && field_start) {
          for (c = source.peek(); c >= 0; c = source.peek()) {
            source.advance();
            if (c == '"') {
              if (source.peek() != '"') break;
              source.advance();
            }
          }
          field_start = false;
          continue;
        }
        if (c == '\t') tab = true;
        if (c == ';') semicolon = true;
        if (c == '\t' || c == ';' || c == ',') {
          field_start = true;
        } else if (c != ' ') {
          field_start = false;
        }
      }
      if (c == Source::kFailed) break;
      return tab ? Separator::kTab : semicolon ? Separator::kSemicolon : Separator::kComma;
    }
    if (scan_record(source, ' ', line, none) == Scanned::kFailed) break;
  }
  return Status::Fatal(io_failure(kReadRefused, kOpRead, data_file.name));
}

}  // namespace

Status TableReader::start_pass() {
  if (Status s = source_->start(data_file_); !s.ok()) return s;
  if (separator_ == Separator::kAuto) {
    const StatusOr<Separator> chosen = choose_separator(*source_, data_file_);
    if (!chosen.ok()) return chosen.status();
    separator_ = chosen.value();
    if (Status s = source_->start(data_file_); !s.ok()) return s;
  }
  fields_->kinds = byte_kinds(separator_char(separator_));
  summary_ = PassSummary{};
  at_first_row_ = true;
  lines_ = Lines{};
  failure_ = Status::Ok();
  return Status::Ok();
}

Status TableReader::fail_row(const FieldFault& fault) {
  IoFailure report = io_failure(fault.condition, kOpRead, data_file_.name);
  report.note = "lpplot: " + describe_fault(fault) + "\n";
  return Status::Fatal(std::move(report));
}

RowRead TableReader::next_row(std::span<float> values) {
  assert(values.size() == used_columns_.size());
  const char split = separator_char(separator_);
  const bool decimal_comma = split == ';' || split == '\t';
  UsedFields& fields = *fields_;
  for (;;) {
    if (!at_first_row_ && !general_scan_only_) {
      // Used columns in ascending order, none twice, are read straight
      // into `values`; a row that the fast way does not take is read again
      // the general way, which stores every value.
      if (fields.in_order) {
        if (plain_number_row(*source_, split, fields.kinds, fields.columns, values, lines_)) {
          ++summary_.rows;
          return RowRead::kRow;
        }
      } else if (plain_number_row(*source_, split, fields.kinds, fields.columns, fields.numbers,
                                  lines_)) {
        ++summary_.rows;
        for (std::size_t u = 0; u < values.size(); ++u)
          values[u] = fields.numbers[fields.slot_of_use[u]];
        return RowRead::kRow;
      }
    }
    fields.reset();
    Scanned scanned = Scanned::kRecord;
    const Fast fast = general_scan_only_
                          ? Fast::kNotFast
                          : fast_record(*source_, split, fields.kinds, lines_, fields);
    if (fast == Fast::kSkipped) continue;
    if (fast == Fast::kNotFast) {
      fields.reset();
      scanned = scan_record(*source_, split, lines_, fields);
    }
    if (scanned == Scanned::kSkipped) continue;
    if (scanned == Scanned::kEnd) return RowRead::kEnd;
    if (scanned == Scanned::kFailed) {
      failure_ = Status::Fatal(io_failure(kReadRefused, kOpRead, data_file_.name));
      return RowRead::kFailed;
    }
    // The line the record ended on, for a field it lacks.
    const int64_t end_line = lines_.record_end;
    const bool first = at_first_row_;
    at_first_row_ = false;
    if (first) {
      if (!has_header_) {
        has_header_ = options_.header == HeaderChoice::kPresent ||
                      (options_.header == HeaderChoice::kDetect &&
                       (names_used_ || fields.holds_text(decimal_comma)));
      }
      if (*has_header_) continue;
    }
    ++summary_.rows;
    // The used columns in the order of their numbers: the first that is
    // missing or no number is the row's fault.
    const std::optional<FieldFault> fault = fields.judge(end_line, decimal_comma);
    if (fault) {
      if (!summary_.first_fault) summary_.first_fault = fault;
      ++summary_.skipped;
      if (options_.skip_invalid) continue;
      failure_ = fail_row(*fault);
      return RowRead::kFailed;
    }
    for (std::size_t u = 0; u < values.size(); ++u)
      values[u] = fields.numbers[fields.slot_of_use[u]];
    return RowRead::kRow;
  }
}

RowsRead TableReader::next_rows(std::span<float> values, std::size_t width) {
  assert(width == used_columns_.size());
  const std::size_t wanted = values.size() / width;
  RowsRead read;
  while (read.rows != wanted) {
    // Used columns in ascending order, none twice, and the rows that the
    // fast way takes are read many at a time; any other row one by one.
    if (fields_->in_order && !at_first_row_ && !general_scan_only_) {
      const std::size_t fast = plain_number_rows(
          *source_, separator_char(separator_), fields_->kinds, fields_->columns,
          values.subspan(read.rows * width, (wanted - read.rows) * width), lines_);
      summary_.rows += static_cast<int64_t>(fast);
      read.rows += fast;
      if (read.rows == wanted) break;
    }
    read.last = next_row(values.subspan(read.rows * width, width));
    if (read.last != RowRead::kRow) return read;
    ++read.rows;
  }
  return read;
}

StatusOr<std::vector<std::string>> TableReader::first_record_fields() {
  if (Status s = start_pass(); !s.ok()) return s;
  const char split = separator_char(separator_);
  for (;;) {
    AllFields all;
    const Scanned scanned = scan_record(*source_, split, lines_, all);
    if (scanned == Scanned::kSkipped) continue;
    if (scanned == Scanned::kFailed) {
      return Status::Fatal(io_failure(kReadRefused, kOpRead, data_file_.name));
    }
    return std::move(all.texts);
  }
}

}  // namespace lpplot
