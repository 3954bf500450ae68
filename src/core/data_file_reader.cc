#include "core/data_file_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "base/io_failure.h"
#include "core/value_reader.h"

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

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// The first data line: the first line after the header that holds anything
// but blanks and tabs, wherever in the line that is, cut to 800 characters;
// `length` is the number of characters kept. Blank lines in front of it are
// no rows, so they must not decide the width of the rows either. When only
// blank lines follow the header the line is empty (no values, no message);
// when no line at all follows it the end of the file is fatal, since every
// run needs a first line. `line` has room for a line end after the text.
Status read_first_line(const FileRef& data_file, std::array<char, kFirstLineLength + 1>& line,
                       std::size_t& length) {
  DataFile file;
  if (Status s = open_data_file(data_file, file); !s.ok()) return s;
  TextReader& reader = file.reader();
  if (reader.peek() == TextReader::kEnd)
    return Status::Fatal(io_failure(kEndOfFile, kOpRead, data_file.name));
  for (;;) {
    // The blanks a line starts with belong to its first 800 characters.
    // They are taken a window at a time, so a long blank line costs little.
    length = 0;
    int c = reader.peek();
    for (; is_blank(c); c = reader.peek()) {
      const std::string_view window = reader.window();
      const std::size_t run = static_cast<std::size_t>(
          std::find_if_not(window.begin(), window.end(), is_blank) - window.begin());
      if (run == 0) {
        if (length < kFirstLineLength) line[length++] = static_cast<char>(c);
        reader.advance();
        continue;
      }
      const std::size_t kept = std::min(run, kFirstLineLength - length);
      std::copy_n(window.data(), kept, line.data() + length);
      length += kept;
      reader.take(run);
    }
    if (c == TextReader::kFailed) return refused_read(data_file);
    if (c == TextReader::kEnd) {
      length = 0;
      return Status::Ok();
    }
    if (c != '\n') break;
    reader.advance();
  }
  if (length < kFirstLineLength) {
    const int64_t got = reader.read_line(line.data() + length, kFirstLineLength - length);
    if (got < 0) return refused_read(data_file);
    length += static_cast<std::size_t>(got);
  }
  return Status::Ok();
}

}  // namespace

DataFile::~DataFile() {
  reader_.reset();
  if (file_ != nullptr && !borrowed_) std::fclose(file_);
}

Status hold_unrepeatable_data_file(FileRef& data_file) {
  if (data_file.name.find('\0') != std::string::npos) return Status::Ok();  // opens no file
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(data_file.path, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status) ||
      std::filesystem::is_directory(status)) {
    return Status::Ok();
  }
  std::FILE* source = std::fopen(data_file.path.c_str(), "rb");
  if (source == nullptr) return Status::Fatal(open_failure(data_file.name, errno));
  std::shared_ptr<std::FILE> copy(std::tmpfile(), [](std::FILE* f) {
    if (f != nullptr) std::fclose(f);
  });
  if (copy == nullptr) {
    const int refusal = errno;
    std::fclose(source);
    return Status::Fatal(IoFailure{kOpenRefused, kOpOpen, data_file.name, std::strerror(refusal)});
  }
  // The copy lives on disk, not in memory, so a long pipe costs no memory.
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), source);
    if (got != 0 && std::fwrite(buffer.data(), 1, got, copy.get()) != got) {
      const int refusal = errno;
      std::fclose(source);
      return Status::Fatal(write_failure(data_file.name, refusal));
    }
    if (got < buffer.size()) break;
  }
  const bool refused = std::ferror(source) != 0;
  std::fclose(source);
  if (refused) return refused_read(data_file);
  if (std::fflush(copy.get()) != 0) return Status::Fatal(write_failure(data_file.name, errno));
  data_file.copy = std::move(copy);
  return Status::Ok();
}

Status open_data_file(const FileRef& data_file, DataFile& file) {
  if (data_file.copy != nullptr) {
    // Every pass reads the copy from its start; it is closed with the FileRef.
    file.file_ = data_file.copy.get();
    file.borrowed_ = true;
    std::rewind(file.file_);
  } else if (data_file.name.find('\0') != std::string::npos) {
    // A name with a NUL byte names no file; opening it would open the name
    // cut at the NUL.
    return Status::Fatal(open_failure(data_file.name, EINVAL));
  } else {
    file.file_ = std::fopen(data_file.path.c_str(), "rb");
  }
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

  std::array<char, kFirstLineLength + 1> line;
  std::size_t length = 0;
  if (Status s = read_first_line(data_file, line, length); !s.ok()) return s;
  // The line is probed with its line end: a 0x1A or NUL byte that ends the
  // line's text ended no file, so it must not read as the end of one.
  line[length++] = '\n';

  // The width of the first line: the values one read can take from it
  // before it fails, null values and repeats counted as what they stand
  // for. A read of one value more than the row holds tells whether the line
  // has too many; a slash makes any read of it succeed.
  const int32_t room =
      std::max<int32_t>(0, std::min<int32_t>(capacity, static_cast<int32_t>(RowBuffer.size())));
  TextReader probe(std::string_view(line.data(), length));
  const ReadResult result =
      read_values(probe, capacity + 1, RowBuffer.first(static_cast<std::size_t>(room)));
  if (result.outcome == ReadOutcome::kDone) {
    if (Status s = write_record(console, kAlert); !s.ok()) return s;
    ColumnCount = capacity;
    return Status::Ok();
  }
  ColumnCount = std::min(result.taken, capacity);
  return Status::Ok();
}

}  // namespace lpplot
