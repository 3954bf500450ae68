#include "record_io/output_destination.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <istream>
#include <ostream>
#include <string>
#include <system_error>

#include "base/file_ref.h"

namespace lpplot {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Records up to this length are written together with their line end.
constexpr std::size_t kShortRecord = 256;

// Writes `bytes` in one piece. Standard output and standard error are
// flushed at once, so a refused write is found at the record that meets it,
// before the run goes on to anything else; nothing stays buffered across
// records. A disk file keeps its buffer until it is closed.
Status put(OutputDestination& destination, std::string_view bytes) {
  if (destination.discard || bytes.empty()) return Status::Ok();
  if (destination.stream != nullptr) {
    destination.stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    destination.stream->flush();
    if (!destination.stream->good()) return Status::Fatal(write_failure(destination.name, errno));
    return Status::Ok();
  }
  if (destination.write_error != 0) {
    return Status::Fatal(write_failure(destination.name, destination.write_error));
  }
  if (destination.empty_before_first_record) {
    // The file keeps what it held until now, when the run's first record
    // replaces all of it.
    destination.empty_before_first_record = false;
    std::error_code error;
    std::filesystem::resize_file(destination.path, 0, error);
    if (error || std::fseek(destination.file, 0, SEEK_SET) != 0) {
      return Status::Fatal(write_failure(destination.name, error ? error.value() : errno));
    }
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), destination.file) != bytes.size()) {
    return Status::Fatal(write_failure(destination.name, errno));
  }
  return Status::Ok();
}

Status flush(OutputDestination& destination) {
  if (destination.stream != nullptr) {
    destination.stream->flush();
    if (!destination.stream->good()) return Status::Fatal(write_failure(destination.name, errno));
  } else if (destination.file != nullptr && std::fflush(destination.file) != 0) {
    return Status::Fatal(write_failure(destination.name, errno));
  }
  return Status::Ok();
}

// What an output file name stands for, judged by the part before its last
// '.' without regard to case; only parts of 3 or 4 characters count. A name
// with a folder in it is a path, never a device. This machine has no printer
// or serial port of those names, so "PRN", "LPT1", "AUX", "COM1" and "LINE"
// are disk files of that very name that receive the console's form of the
// records: nothing goes to a device the user did not name.
enum class Device { kNone, kConsole, kError, kNull, kConsoleFormFile };

bool holds_folder(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return true;
#ifdef _WIN32
  if (name.find('\\') != std::string_view::npos) return true;
#endif
  return false;
}

Device device_named(std::string_view name) {
  if (holds_folder(name)) return Device::kNone;
  const auto dot = name.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  if (stem.size() != 3 && stem.size() != 4) return Device::kNone;
  std::string upper(stem);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "CON" || upper == "USER") return Device::kConsole;
  if (upper == "ERR") return Device::kError;
  if (upper == "NUL") return Device::kNull;
  if (upper == "PRN" || upper == "LPT1" || upper == "AUX" || upper == "COM1" || upper == "LINE") {
    return Device::kConsoleFormFile;
  }
  return Device::kNone;
}

// A disk file, opened for reading and writing, else for reading only, else
// for writing only; a missing file is created. Nothing it holds is touched
// before the first record.
Status open_disk_file(OutputDestination& destination) {
  const char* path = destination.path.c_str();
  // Only a regular file has contents to discard; a FIFO or a device named by
  // its path is written as it is.
  std::error_code ignored;
  const bool regular = std::filesystem::is_regular_file(destination.path, ignored);
  destination.file = std::fopen(path, "r+b");
  if (destination.file != nullptr) {
    destination.empty_before_first_record = regular;
    return Status::Ok();
  }
  const int refusal = errno;
  if (refusal == ENOENT) {
    destination.file = std::fopen(path, "w+b");
    if (destination.file != nullptr) return Status::Ok();
    return Status::Fatal(open_failure(destination.name, errno));
  }
  destination.file = std::fopen(path, "rb");
  if (destination.file != nullptr) {
    // Readable but not writable: the first record fails, the file stays as it was.
    destination.write_error = refusal;
    return Status::Ok();
  }
  destination.file = std::fopen(path, "ab");
  if (destination.file != nullptr) {
    destination.empty_before_first_record = regular;
    return Status::Ok();
  }
  return Status::Fatal(open_failure(destination.name, refusal));
}

// Appends to `bytes` what `record` becomes on a carriage-control
// destination: the control sequence its first character asks for, then the
// rest of the record. The line is pending afterwards.
void append_console_form(OutputDestination& destination, std::string_view record,
                         std::string& bytes) {
  const char control = record.empty() ? ' ' : record.front();
  switch (control) {
    case '0': bytes += destination.line_pending ? "\r\n\r\n" : "\r\n"; break;
    case '1': bytes += "\r\n\f\b \r"; break;
    case '+': bytes += '\r'; break;
    default:
      if (destination.line_pending) bytes += kLineEnd;
      break;
  }
  destination.line_pending = true;
  if (!record.empty()) bytes += record.substr(1);
}

// Asks for the name of an output file given blank, until a name comes.
Status ask_for_name(Destinations& destinations, std::istream& in, std::string& name) {
  while (name.empty()) {
    if (Status s = end_pending_line(destinations.console); !s.ok()) return s;
    if (Status s = write_raw(destinations.console,
                             "File name missing or blank - please enter file name\r\nUNIT 6? ");
        !s.ok()) {
      return s;
    }
    std::string reply;
    const bool got_line = static_cast<bool>(std::getline(in, reply));
    // A refused read (standard input closed, or a folder) is not the end of
    // the input: only a stream that has really run out gives F6501.
    if (in.bad()) return Status::Fatal(io_failure(kReadRefused, kOpRead, "CON"));
    if (!got_line && reply.empty()) return Status::Fatal(io_failure(kEndOfFile, kOpRead, "CON"));
    // The CR of a CR LF reply belongs to its line end.
    if (!reply.empty() && reply.back() == '\r') reply.pop_back();
    name = std::string(trim_blanks(reply));
  }
  return Status::Ok();
}

Status close_destination(OutputDestination& destination) {
  Status status = Status::Ok();
  if (destination.kind == RecordKind::kCarriageControl && destination.line_pending) {
    destination.line_pending = false;
    status = put(destination, kLineEnd);
  }
  if (destination.stream != nullptr) {
    Status flushed = flush(destination);
    if (status.ok()) status = std::move(flushed);
  } else if (destination.file != nullptr) {
    std::FILE* file = destination.file;
    destination.file = nullptr;
    const bool flushed = std::fflush(file) == 0;
    const int flush_error = errno;
    const bool closed = std::fclose(file) == 0;
    if (status.ok() && !flushed)
      status = Status::Fatal(write_failure(destination.name, flush_error));
    if (status.ok() && !closed) status = Status::Fatal(close_failure(destination.name, errno));
  }
  return status;
}

}  // namespace

Destinations::Destinations(std::ostream& out, std::ostream& err) {
  console.name = "CON";
  console.stream = &out;
  error.name = "ERR";
  error.stream = &err;
}

bool writes_each_statement_at_once(const OutputDestination& destination) {
  return destination.stream != nullptr;
}

Status write_raw(OutputDestination& destination, std::string_view text) {
  return put(destination, text);
}

Status end_pending_line(OutputDestination& destination) {
  if (destination.kind != RecordKind::kCarriageControl || !destination.line_pending) {
    return Status::Ok();
  }
  destination.line_pending = false;
  return put(destination, kLineEnd);
}

Status write_record(OutputDestination& destination, std::string_view record) {
  if (destination.kind == RecordKind::kPlain) {
    // One write for the record and its line end, where a short record allows.
    if (record.size() > kShortRecord) {
      if (Status s = put(destination, record); !s.ok()) return s;
      return put(destination, kLineEnd);
    }
    char line[kShortRecord + kLineEnd.size()];
    record.copy(line, record.size());
    kLineEnd.copy(line + record.size(), kLineEnd.size());
    return put(destination, std::string_view(line, record.size() + kLineEnd.size()));
  }
  std::string bytes;
  append_console_form(destination, record, bytes);
  return put(destination, bytes);
}

Status write_records(OutputDestination& destination, std::string_view lines) {
  if (destination.kind == RecordKind::kPlain) return put(destination, lines);
  // The console takes each record on its own (its line ends come before the
  // records, not after them), and all of them in one write.
  std::string bytes;
  bytes.reserve(lines.size());
  while (!lines.empty()) {
    const std::size_t end = lines.find(kLineEnd);
    append_console_form(destination, lines.substr(0, end), bytes);
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + kLineEnd.size());
  }
  return put(destination, bytes);
}

Status open_output_file(Destinations& destinations, std::string_view field, std::istream& in,
                        const std::filesystem::path& folder, OutputDestination*& chosen,
                        const std::filesystem::path& data_file) {
  std::string name(trim_blanks(field));
  if (Status s = ask_for_name(destinations, in, name); !s.ok()) return s;

  OutputDestination& file = destinations.output_file;
  file = OutputDestination{};
  file.name = name;
  chosen = &file;
  switch (device_named(name)) {
    case Device::kConsole: chosen = &destinations.console; return Status::Ok();
    case Device::kError: chosen = &destinations.error; return Status::Ok();
    case Device::kNull: file.discard = true; return Status::Ok();
    case Device::kConsoleFormFile: break;
    case Device::kNone: file.kind = RecordKind::kPlain; break;
  }
  // No file can have a NUL byte in its name (the prompt may read one); the
  // system would open the name cut at the NUL instead.
  if (name.find('\0') != std::string::npos) return Status::Fatal(open_failure(name, EINVAL));
  file.path = locate_file(name, folder).path;
  std::error_code same_error;
  if (!data_file.empty() && std::filesystem::equivalent(file.path, data_file, same_error)) {
    return Status::Fatal(io_failure(kOutputIsDataFile, kOpOpen, name));
  }
  return open_disk_file(file);
}

Status stop_program(Destinations& destinations) {
  OutputDestination& console = destinations.console;
  // The stop line ends a pending line but leaves the line state as it was,
  // so closing the console afterwards ends the line once more.
  std::string bytes(console.line_pending ? kLineEnd : "");
  bytes += "Stop - Program terminated.\r\n";
  if (Status s = put(console, bytes); !s.ok()) return s;
  return Status::Stopped();
}

Status close_all_destinations(Destinations& destinations) {
  if (destinations.closed) return Status::Ok();
  destinations.closed = true;
  Status status = close_destination(destinations.output_file);
  Status error_status = close_destination(destinations.error);
  Status console_status = close_destination(destinations.console);
  if (status.ok()) status = std::move(error_status);
  if (status.ok()) status = std::move(console_status);
  return status;
}

}  // namespace lpplot
