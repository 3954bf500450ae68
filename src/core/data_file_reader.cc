#include "core/data_file_reader.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <memory>
#include <string_view>

#include "base/file_copy.h"
#include "base/io_failure.h"
#include "core/byte_class.h"
#include "core/value_reader.h"

namespace lpplot {

namespace {

constexpr std::size_t kFirstLineLength = 800;
constexpr std::string_view kAlert = " ALERT: More data elements than allowed!";

Status refused_read(const DataFile& data_file) {
  return Status::Fatal(io_failure(kReadRefused, kOpRead, data_file.name));
}

Status refused_rewind(const DataFile& data_file) {
  return Status::Fatal(io_failure(kReadRefused, kOpRewind, data_file.name));
}

// The first data line: the first line after the header that holds anything
// but blanks and tabs, wherever in the line that is, cut to 800 characters;
// `length` is the number of characters kept. Blank lines in front of it are
// no rows, so they must not decide the width of the rows either. When only
// blank lines follow the header the line is empty (no values, no message);
// when no line at all follows it the end of the file is fatal, since every
// run needs a first line. `text` has room for a line end after the line.
struct FirstLine {
  std::array<char, kFirstLineLength + 1> text;
  std::size_t length = 0;
};

StatusOr<FirstLine> read_first_line(const DataFile& data_file) {
  StatusOr<DataPass> pass = start_pass(data_file);
  if (!pass.ok()) return pass.status();
  TextReader& reader = pass.value().reader();
  if (reader.peek() == TextReader::kEnd)
    return Status::Fatal(io_failure(kEndOfFile, kOpRead, data_file.name));
  FirstLine first;
  std::array<char, kFirstLineLength + 1>& line = first.text;
  std::size_t& length = first.length;
  for (;;) {
    // The blanks a line starts with belong to its first 800 characters.
    // They are taken a window at a time, so a long blank line costs little.
    length = 0;
    int c = reader.peek();
    for (; shown_in_class(c, kBlank); c = reader.peek()) {
      // peek() shows a blank only as the first byte of the window.
      const std::string_view window = reader.window();
      std::size_t run = 0;
      while (run < window.size() && in_class(window[run], kBlank)) ++run;
      assert(run != 0);
      const std::size_t kept = std::min(run, kFirstLineLength - length);
      std::copy_n(window.data(), kept, line.data() + length);
      length += kept;
      reader.take(run);
    }
    if (c == TextReader::kFailed) return refused_read(data_file);
    if (c == TextReader::kEnd) {
      length = 0;
      return first;
    }
    if (c != '\n') break;
    reader.advance();
  }
  if (length < kFirstLineLength) {
    // Nothing after the first 800 characters counts, and the next pass
    // starts again from the top, so the rest of a long line stays unread.
    const int64_t got =
        reader.read_line(line.data() + length, kFirstLineLength - length, LineRest::kLeaveUnread);
    if (got < 0) return refused_read(data_file);
    length += static_cast<std::size_t>(got);
  }
  return first;
}

}  // namespace

StatusOr<DataFile> open_data_file(const FileRef& data_file, Platform& platform) {
  // A name with a NUL byte names no file; opening it would open the name
  // cut at the NUL.
  if (data_file.name.find('\0') != std::string::npos) {
    return Status::Fatal(open_failure(data_file.name, EINVAL));
  }
  Opened opened = platform.open(data_file.path, OpenMode::kRead);
  if (opened.file == nullptr) return Status::Fatal(open_failure(data_file.name, opened.error));
  const FileIdentity found = opened.file->identity();
  if (found.error != 0) {
    return Status::Fatal(open_refused_failure(data_file.name, found.error));
  }
  DataFile data{data_file.name, nullptr};
  // A regular file is read again by every pass; a folder is kept too, for
  // its first read to be refused like that of any file that cannot be read.
  if (found.kind != FileKind::kOther) {
    data.file = std::move(opened.file);
    return data;
  }
  TemporaryCopy copy = copy_to_temporary(platform, *opened.file, LastLine::kAsItIs);
  // The source is done with as soon as it has been read to its end.
  [[maybe_unused]] const int closed = opened.file->close();
  const CopyOutcome& outcome = copy.outcome;
  // Reading the data is reported with their name; what fails in the copy,
  // which has no name, with its folder.
  switch (outcome.failed) {
    case CopyStep::kNone: break;
    case CopyStep::kOpen: return Status::Fatal(open_refused_failure(copy.folder, outcome.error));
    case CopyStep::kRead: return refused_read(data);
    case CopyStep::kTooLarge:
      return Status::Fatal(too_large_failure(data.name, platform.settings().copy_limit));
    case CopyStep::kWrite: return Status::Fatal(write_failure(copy.folder, outcome.error));
    case CopyStep::kRewind: return Status::Fatal(io_failure(kReadRefused, kOpRewind, copy.folder));
  }
  data.file = std::move(copy.file);
  return data;
}

StatusOr<DataPass> start_pass(const DataFile& data_file) {
  assert(data_file.file != nullptr);
  // Every pass reads the one opening from its start. A position that cannot
  // be set would make the pass read on from wherever the last one stopped.
  if (data_file.file->seek_to_start() != 0) return refused_rewind(data_file);
  DataPass pass;
  TextReader& reader = pass.reader_.emplace(*data_file.file);
  // Only a line's first character is looked at: the reader is left in
  // front of the first line that is not a comment, so it is read whole.
  for (;;) {
    const int c = reader.peek();
    if (c == TextReader::kEnd) return pass;
    if (c == TextReader::kFailed) return refused_read(data_file);
    if (!shown_in_class(c, kCommentMark)) return pass;
    if (!reader.skip_line()) return refused_read(data_file);
  }
}

IoFailure read_failure(const DataFile& data_file, const ReadResult& result) {
  const int number = result.outcome == ReadOutcome::kEndOfFile ? kEndOfFile : result.condition;
  return io_failure(number, kOpRead, data_file.name);
}

StatusOr<DataFileCounts> count_data_file(const DataFile& data_file, OutputDestination& console) {
  const StatusOr<RowCount> rows = count_data_rows<RowCount>(data_file);
  if (!rows.ok()) return rows.status();

  StatusOr<FirstLine> first = read_first_line(data_file);
  if (!first.ok()) return first.status();
  std::array<char, kFirstLineLength + 1>& line = first.value().text;
  std::size_t length = first.value().length;
  // The line is probed with its line end: a 0x1A or NUL byte that ends the
  // line's text ended no file, so it must not read as the end of one.
  line[length++] = '\n';

  // The width of the first line: the values one read can take from it
  // before it fails, null values and repeats counted as what they stand
  // for. A read of one value more than the row holds tells whether the line
  // has too many; a slash makes any read of it succeed.
  DataFileCounts counts;
  counts.row_count = rows.value();
  TextReader probe(std::string_view(line.data(), length));
  const ReadResult result = read_values(probe, kRowCapacity + 1, counts.first_row);
  if (result.outcome == ReadOutcome::kDone) {
    if (Status s = console.write_record(kAlert); !s.ok()) return s;
    counts.column_count = kRowCapacity;
    return counts;
  }
  counts.column_count = std::min(result.taken, kRowCapacity);
  return counts;
}

}  // namespace lpplot
