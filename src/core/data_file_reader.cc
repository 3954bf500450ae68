#include "core/data_file_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "core/free_format_reader.h"
#include "record_io/io_failure.h"

namespace lpplot {

namespace {

constexpr std::size_t kFirstLineLength = 800;
constexpr std::string_view kAlert = " ALERT: More data elements than allowed!";

bool is_comment_mark(int c) { return c == '"' || c == '!' || c == '#' || c == '*'; }

Status refused_read(const FileRef& data_file) {
  return Status::Fatal(io_failure(kReadRefused, kOpRead, data_file.name));
}

// Counts the rows: each read of one value starts on a new line, passes over
// blank lines and then the rest of its own line, so every non-blank line is
// one successful read.
Status count_rows(const FileRef& data_file, int32_t& RowCount) {
  DataFile file;
  if (Status s = open_data_file(data_file, file); !s.ok()) return s;
  RowCount = 0;
  float discarded = 0.0f;
  for (;;) {
    const ReadResult result = read_values(file.reader(), 1, std::span<float>(&discarded, 1));
    if (result.outcome == ReadOutcome::kEndOfFile) return Status::Ok();
    if (result.outcome == ReadOutcome::kError) {
      return Status::Fatal(read_failure(data_file, result));
    }
    ++RowCount;
  }
}

// The first line after the header, cut to 800 characters; `length` is the
// number of characters kept. Reaching the end of the file here is fatal:
// every run needs a first line.
Status read_first_line(const FileRef& data_file, std::array<char, kFirstLineLength>& line,
                       std::size_t& length) {
  DataFile file;
  if (Status s = open_data_file(data_file, file); !s.ok()) return s;
  const int64_t got = file.reader().read_line(line.data(), line.size());
  if (got == TextReader::kEnd) return Status::Fatal(io_failure(kEndOfFile, kOpRead, data_file.name));
  if (got < 0) return refused_read(data_file);
  length = static_cast<std::size_t>(got);
  return Status::Ok();
}

}  // namespace

DataFile::~DataFile() {
  reader_.reset();
  if (file_ != nullptr) std::fclose(file_);
}

Status open_data_file(const FileRef& data_file, DataFile& file) {
  file.file_ = std::fopen(data_file.path.c_str(), "rb");
  if (file.file_ == nullptr) return Status::Fatal(open_failure(data_file.name, errno));
  TextReader& reader = file.reader_.emplace(file.file_);
  // Only a line's first character is looked at: the reader is left in
  // front of the first line that is not a comment, so it is read whole.
  for (;;) {
    const int c = reader.peek();
    if (c == TextReader::kEnd) return Status::Ok();
    if (c == TextReader::kFailed) return refused_read(data_file);
    if (!is_comment_mark(c)) return Status::Ok();
    if (!reader.skip_line()) return refused_read(data_file);
  }
}

IoFailure read_failure(const FileRef& data_file, const ReadResult& result) {
  const int number = result.outcome == ReadOutcome::kEndOfFile ? kEndOfFile : result.condition;
  return io_failure(number, kOpRead, data_file.name);
}

Status read_data_file(const FileRef& data_file, int32_t capacity, std::span<float> RowBuffer,
                      int32_t& RowCount, int32_t& ColumnCount, OutputDestination& console) {
  if (Status s = count_rows(data_file, RowCount); !s.ok()) return s;

  std::array<char, kFirstLineLength> line;
  std::size_t length = 0;
  if (Status s = read_first_line(data_file, line, length); !s.ok()) return s;

  // The width of the first line: the values one read can take from it
  // before it fails, null values and repeats counted as what they stand
  // for. A read of one value more than the row holds tells whether the line
  // has too many; a slash makes any read of it succeed.
  const int32_t room = std::max<int32_t>(
      0, std::min<int32_t>(capacity, static_cast<int32_t>(RowBuffer.size())));
  TextReader probe(std::string_view(line.data(), length));
  const ReadResult result = read_values(probe, capacity + 1, RowBuffer.first(static_cast<std::size_t>(room)));
  if (result.outcome == ReadOutcome::kDone) {
    if (Status s = write_record(console, kAlert); !s.ok()) return s;
    ColumnCount = capacity;
    return Status::Ok();
  }
  ColumnCount = std::min(result.taken, capacity);
  return Status::Ok();
}

}  // namespace lpplot
