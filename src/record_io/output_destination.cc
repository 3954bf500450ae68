#include "record_io/output_destination.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <span>
#include <string>

#include "base/file_ref.h"

namespace lpplot {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Records up to this length are written together with their line end.
constexpr std::size_t kShortRecord = 256;
// A disk file's bytes are handed to the system this many at a time.
constexpr std::size_t kFileBuffer = 1 << 16;

Status write_through(OutputDestination& destination, File& file, std::string_view bytes) {
  const Transfer written = file.write_all(bytes);
  if (written.error != 0) return Status::Fatal(write_failure(destination.name, written.error));
  return Status::Ok();
}

// Hands what a disk file's buffer holds to the system.
Status flush(OutputDestination& destination) {
  if (destination.file == nullptr || destination.unwritten.empty()) return Status::Ok();
  Status status = write_through(destination, *destination.file, destination.unwritten);
  destination.unwritten.clear();
  return status;
}

// Writes `bytes` in one piece. Standard output and standard error take
// them in one write at once, so a refused write is found at the record that
// meets it, before the run goes on to anything else; nothing stays buffered
// across records. A disk file gathers its bytes in a buffer of its own until
// the buffer is full or the file is closed.
Status put(OutputDestination& destination, std::string_view bytes) {
  if (destination.discard || bytes.empty()) return Status::Ok();
  if (destination.stream != nullptr) return write_through(destination, *destination.stream, bytes);
  if (destination.write_error != 0) {
    return Status::Fatal(write_failure(destination.name, destination.write_error));
  }
  if (destination.empty_before_first_record) {
    // The file keeps what it held until now, when the run's first record
    // replaces all of it.
    // It is emptied through the run's own opening, never by its name, which
    // may name another file by now.
    destination.empty_before_first_record = false;
    int emptied = destination.file->truncate();
    if (emptied == 0) emptied = destination.file->seek_to_start();
    if (emptied != 0) return Status::Fatal(write_failure(destination.name, emptied));
  }
  destination.unwritten += bytes;
  if (destination.unwritten.size() < kFileBuffer) return Status::Ok();
  return flush(destination);
}

// What an output file name stands for, judged by the part before its last
// '.' without regard to case; only parts of 3 or 4 characters count. A name
// with a folder in it is a path, never a device. On Windows "PRN", "LPT1",
// "AUX" and "COM1" are the system's own printer and serial devices. Elsewhere
// the machine has no devices of those names, so they, and "LINE" everywhere,
// are disk files of that very name that receive the console's form of the
// records: nothing goes to a device the user did not name.
enum class Device { kNone, kConsole, kError, kNull, kConsoleFormFile, kSystemDevice };

bool holds_folder(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return true;
#ifdef _WIN32
  if (name.find('\\') != std::string_view::npos) return true;
  // "C:PRN" is the file PRN in drive C's current folder.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return true;
  }
#endif
  return false;
}

// The part of `name` that says which device it is, in capitals.
std::string device_stem(std::string_view name) {
  const auto dot = name.rfind('.');
  std::string upper(dot == std::string_view::npos ? name : name.substr(0, dot));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

Device device_named(std::string_view name) {
  if (holds_folder(name)) return Device::kNone;
  const std::string upper = device_stem(name);
  if (upper.size() != 3 && upper.size() != 4) return Device::kNone;
  if (upper == "CON" || upper == "USER") return Device::kConsole;
  if (upper == "ERR") return Device::kError;
  if (upper == "NUL") return Device::kNull;
#ifdef _WIN32
  if (upper == "PRN" || upper == "LPT1" || upper == "AUX" || upper == "COM1") {
    return Device::kSystemDevice;
  }
  if (upper == "LINE") return Device::kConsoleFormFile;
#else
  if (upper == "PRN" || upper == "LPT1" || upper == "AUX" || upper == "COM1" || upper == "LINE") {
    return Device::kConsoleFormFile;
  }
#endif
  return Device::kNone;
}

// One of the system's own devices, named in the system's device space so
// that no file can stand in for it; written only, and a device that cannot
// be opened is the OPEN report.
Status open_system_device(OutputDestination& destination, Platform& platform) {
  destination.path = "\\\\.\\" + device_stem(destination.name);
  Opened opened = platform.open(destination.path, OpenMode::kWrite);
  if (opened.file == nullptr) return Status::Fatal(open_failure(destination.name, opened.error));
  destination.file = std::move(opened.file);
  return Status::Ok();
}

// A disk file, opened for reading and writing, else for reading only, else
// for writing only; a missing file is created. Anything else that exists
// under the name is opened for writing only. Nothing it holds is touched by
// the opening: what it held goes at the first record, and only when the
// opening is of a regular file (open_output_file decides).
Status open_disk_file(OutputDestination& destination, Platform& platform) {
  const std::filesystem::path& path = destination.path;
  // The name only chooses how to open; what the opening is decides the rest.
  const FileIdentity found = platform.identify(path);
  if (found.error == 0 && found.kind == FileKind::kOther) {
    // A FIFO, a device or a socket is opened for writing alone: holding its
    // read end too would let the page vanish into the program's own pipe,
    // and a reader that goes away could never be noticed. So writing waits
    // for a reader, and a reader that leaves ends the run.
    Opened device = platform.open(path, OpenMode::kWrite);
    if (device.file == nullptr) return Status::Fatal(open_failure(destination.name, device.error));
    destination.file = std::move(device.file);
    return Status::Ok();
  }
  Opened opened = platform.open(path, OpenMode::kReadWrite);
  if (opened.file != nullptr) {
    destination.file = std::move(opened.file);
    destination.empty_before_first_record = true;
    return Status::Ok();
  }
  const int refusal = opened.error;
  if (refusal == ENOENT) {
    opened = platform.open(path, OpenMode::kCreate);
    if (opened.file == nullptr) return Status::Fatal(open_failure(destination.name, opened.error));
    destination.file = std::move(opened.file);
    destination.empty_before_first_record = true;
    return Status::Ok();
  }
  opened = platform.open(path, OpenMode::kRead);
  if (opened.file != nullptr) {
    // Readable but not writable: the first record fails, the file stays as it was.
    destination.file = std::move(opened.file);
    destination.write_error = refusal;
    return Status::Ok();
  }
  opened = platform.open(path, OpenMode::kAppend);
  if (opened.file != nullptr) {
    destination.file = std::move(opened.file);
    destination.empty_before_first_record = true;
    return Status::Ok();
  }
  return Status::Fatal(open_failure(destination.name, refusal));
}

// Appends to `bytes` what `record` becomes on a carriage-control
// destination whose line state is `line_pending`: the control sequence its
// first character asks for, then the rest of the record. The line is
// pending afterwards. The callers keep the state apart until all the bytes
// are formed, so a record that could not even be formed (memory ran out)
// leaves the destination as it was.
void append_console_form(bool& line_pending, std::string_view record, std::string& bytes) {
  const char control = record.empty() ? ' ' : record.front();
  switch (control) {
    case '0': bytes += line_pending ? "\r\n\r\n" : "\r\n"; break;
    case '1': bytes += "\r\n\f\b \r"; break;
    case '+': bytes += '\r'; break;
    default:
      if (line_pending) bytes += kLineEnd;
      break;
  }
  line_pending = true;
  if (!record.empty()) bytes += record.substr(1);
}

// One line of standard input without its LF. Bytes are read one at a time,
// so nothing after the line is taken from the input.
struct ReplyLine {
  std::string text;
  bool ended = false;  // a LF was read; otherwise the input ran out
  int error = 0;       // the read was refused
};

ReplyLine read_reply(File& in) {
  ReplyLine reply;
  char c = 0;
  for (;;) {
    const Transfer got = in.read(std::span<char>(&c, 1));
    if (got.error != 0) {
      reply.error = got.error;
      return reply;
    }
    if (got.count == 0) return reply;
    if (c == '\n') {
      reply.ended = true;
      return reply;
    }
    reply.text += c;
  }
}

// Asks for the name of an output file given blank, until a name comes.
Status ask_for_name(Destinations& destinations, File& in, std::string& name) {
  while (name.empty()) {
    if (Status s = end_pending_line(destinations.console); !s.ok()) return s;
    if (Status s = write_raw(destinations.console,
                             "File name missing or blank - please enter file name\r\nUNIT 6? ");
        !s.ok()) {
      return s;
    }
    ReplyLine line = read_reply(in);
    // A refused read (standard input closed, or a folder) is not the end of
    // the input: only an input that has really run out gives F6501.
    if (line.error != 0) return Status::Fatal(io_failure(kReadRefused, kOpRead, "CON"));
    if (!line.ended && line.text.empty()) {
      return Status::Fatal(io_failure(kEndOfFile, kOpRead, "CON"));
    }
    std::string& reply = line.text;
    // The CR of a CR LF reply belongs to its line end; a CR that no LF
    // follows (the input ran out after it) is part of the name, as any other.
    if (line.ended && !reply.empty() && reply.back() == '\r') reply.pop_back();
    name = std::string(trim_blanks(reply));
  }
  return Status::Ok();
}

// The guard of the files the run reads: what the output's own opening is,
// compared with the open inputs by device and inode, so that neither
// another name, a link nor a rename made meanwhile can hide that they are
// one. Only a regular file can lose its contents to the output; a FIFO, a
// terminal or another device is written as it is, whatever reads it. An
// identity the system cannot tell stops the run: an unchecked output could
// be the data.
Status check_output_is_no_input(OutputDestination& destination,
                                std::span<const FileIdentity> inputs) {
  const FileIdentity output = destination.file->identity();
  if (output.error != 0) return Status::Fatal(open_refused_failure(destination.name, output.error));
  if (output.kind != FileKind::kRegular) {
    destination.empty_before_first_record = false;
    return Status::Ok();
  }
  for (const FileIdentity& input : inputs) {
    if (input.error != 0) return Status::Fatal(open_refused_failure(destination.name, input.error));
    if (input.kind == FileKind::kRegular && same_file(output, input)) {
      return Status::Fatal(io_failure(kOutputIsDataFile, kOpOpen, destination.name));
    }
  }
  return Status::Ok();
}

Status close_destination(OutputDestination& destination) {
  Status status = Status::Ok();
  if (destination.kind == RecordKind::kCarriageControl && destination.line_pending) {
    destination.line_pending = false;
    status = put(destination, kLineEnd);
  }
  if (destination.file != nullptr) {
    Status flushed = flush(destination);
    const std::unique_ptr<File> file = std::move(destination.file);
    const int closed = file->close();
    if (status.ok()) status = std::move(flushed);
    if (status.ok() && closed != 0) status = Status::Fatal(close_failure(destination.name, closed));
  }
  return status;
}

}  // namespace

Destinations::Destinations(Platform& platform) {
  console.name = "CON";
  console.stream = &platform.standard(StandardStream::kOutput);
  error.name = "ERR";
  error.stream = &platform.standard(StandardStream::kError);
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
  bool line_pending = destination.line_pending;
  append_console_form(line_pending, record, bytes);
  destination.line_pending = line_pending;
  return put(destination, bytes);
}

Status write_records(OutputDestination& destination, std::string_view lines) {
  if (destination.kind == RecordKind::kPlain) return put(destination, lines);
  // The console takes each record on its own (its line ends come before the
  // records, not after them), and all of them in one write.
  std::string bytes;
  bytes.reserve(lines.size());
  bool line_pending = destination.line_pending;
  while (!lines.empty()) {
    const std::size_t end = lines.find(kLineEnd);
    append_console_form(line_pending, lines.substr(0, end), bytes);
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + kLineEnd.size());
  }
  destination.line_pending = line_pending;
  return put(destination, bytes);
}

Status open_output_file(Destinations& destinations, std::string_view field, Platform& platform,
                        const std::filesystem::path& folder, OutputDestination*& chosen,
                        std::span<const FileIdentity> inputs) {
  std::string name(trim_blanks(field));
  if (Status s = ask_for_name(destinations, platform.standard(StandardStream::kInput), name);
      !s.ok()) {
    return s;
  }

  OutputDestination& file = destinations.output_file;
  file = OutputDestination{};
  file.name = name;
  chosen = &file;
  switch (device_named(name)) {
    case Device::kConsole: chosen = &destinations.console; return Status::Ok();
    case Device::kError: chosen = &destinations.error; return Status::Ok();
    case Device::kNull: file.discard = true; return Status::Ok();
    case Device::kSystemDevice: return open_system_device(file, platform);
    case Device::kConsoleFormFile: break;
    case Device::kNone: file.kind = RecordKind::kPlain; break;
  }
  // No file can have a NUL byte in its name (the prompt may read one); the
  // system would open the name cut at the NUL instead.
  if (name.find('\0') != std::string::npos) return Status::Fatal(open_failure(name, EINVAL));
  file.path = locate_file(name, folder).path;
  if (Status s = open_disk_file(file, platform); !s.ok()) return s;
  return check_output_is_no_input(file, inputs);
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
