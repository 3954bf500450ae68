#include "record_io/output_destination.h"

#include <cerrno>
#include <span>
#include <string>
#include <utility>

#include "base/file_ref.h"
#include "base/folder_lock.h"

namespace lpplot {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Records up to this length are written together with their line end.
constexpr std::size_t kShortRecord = 256;
// A disk file's bytes are handed to the system this many at a time.
constexpr std::size_t kFileBuffer = 1 << 16;

Status write_through(const std::string& name, File& file, std::string_view bytes) {
  const Transfer written = file.write_all(bytes);
  if (written.error != 0) return Status::Fatal(write_failure(name, written.error));
  return Status::Ok();
}

// Appends to `bytes` what `record` becomes on a carriage-control
// destination whose line state is `line_pending`: the control sequence its
// first character asks for, then the rest of the record; a line is pending
// afterwards. The callers change the line state only once all the bytes are
// formed, so a record that could not even be formed (memory ran out)
// leaves the destination as it was. (`bytes` is a sink: the console form
// of many records is gathered in it for one write.)
void append_console_form(bool line_pending, std::string_view record, std::string& bytes) {
  const char control = record.empty() ? ' ' : record.front();
  switch (control) {
    case '0': bytes += line_pending ? "\r\n\r\n" : "\r\n"; break;
    case '1': bytes += "\r\n\f\b \r"; break;
    case '+': bytes += '\r'; break;
    default:
      if (line_pending) bytes += kLineEnd;
      break;
  }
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

// The name of an output file given blank, asked for until a name comes.
StatusOr<std::string> ask_for_name(OutputDestination& console, File& in) {
  for (;;) {
    if (Status s = console.end_pending_line(); !s.ok()) return s;
    if (Status s =
            console.write_raw("File name missing or blank - please enter file name\r\nUNIT 6? ");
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
    std::string name(trim_blanks(reply));
    if (!name.empty()) return name;
  }
}

// A disk file as it was opened: what it held is replaced at the first
// record unless the opening can only read it (`refusal`, the errno every
// write then fails with).
struct OpenedFile {
  std::unique_ptr<File> file;
  EarlierContents earlier = EarlierContents::kReplacedAtFirstRecord;
  int refusal = 0;
};

// A disk file, opened once by its name, for writing, and made when missing;
// nothing it holds is touched by the opening. What the opening turns out to
// be decides the rest (check_output_is_no_input): a regular file is emptied
// at the first record, anything else is written as it is. A FIFO is never
// opened for reading, so the page cannot vanish into the program's own
// pipe: the opening waits for a reader, and a reader that leaves ends the
// run.
StatusOr<OpenedFile> open_disk_file(const std::string& name, const std::filesystem::path& path,
                                    Platform& platform) {
  Opened opened = platform.open(path, OpenMode::kWriteCreate);
  if (opened.file != nullptr) return OpenedFile{std::move(opened.file)};
  const int refusal = opened.error;
  if (refusal == ENOENT) return Status::Fatal(open_failure(name, refusal));
  // Something that is there but cannot be written (a read-only file, a
  // folder) fails at the first record, and a run that writes nothing
  // leaves it as it was. It is opened only to be compared with the inputs.
  opened = platform.open(path, OpenMode::kInspect);
  if (opened.file == nullptr) return Status::Fatal(open_failure(name, refusal));
  return OpenedFile{std::move(opened.file), EarlierContents::kKept, refusal};
}

// The guard of the files the run reads and of the standard streams: what
// the output's own opening is, compared with the open inputs and with the
// files standard output and standard error write, by device and inode, so
// that neither another name, a link nor a rename made meanwhile can hide
// that they are one. Only a regular file can lose its contents to the
// output, or have the console's bytes written over the page at their own
// offset; a FIFO, a terminal or another device is written as it is,
// whatever reads it, and keeps what it held. An identity the system cannot
// tell stops the run: an unchecked output could be the data. Returns what
// becomes of the file's earlier contents.
StatusOr<EarlierContents> check_output_is_no_input(const std::string& name,
                                                   const OpenedFile& output,
                                                   std::span<const FileIdentity> inputs,
                                                   Platform& platform) {
  const FileIdentity identity = output.file->identity();
  if (identity.error != 0) return Status::Fatal(open_refused_failure(name, identity.error));
  if (identity.kind != FileKind::kRegular) return EarlierContents::kKept;
  for (const FileIdentity& input : inputs) {
    if (input.error != 0) return Status::Fatal(open_refused_failure(name, input.error));
    if (input.kind == FileKind::kRegular && same_file(identity, input)) {
      return Status::Fatal(io_failure(kOutputIsDataFile, kOpOpen, name));
    }
  }
  // A standard stream whose identity cannot be told (closed, say) writes
  // no file at all.
  for (const StandardStream stream : {StandardStream::kOutput, StandardStream::kError}) {
    const FileIdentity written = platform.standard(stream).identity();
    if (written.error == 0 && written.kind == FileKind::kRegular && same_file(identity, written)) {
      return Status::Fatal(
          IoFailure{kOutputIsDataFile, kOpOpen, name, std::string(kOutputIsStandardOutput), {}});
    }
  }
  return output.earlier;
}

// An output file named "plot_tmp.zz1" may be the live copy of standard
// input of a captured run in its folder: it is opened only under that
// folder's lock, taken as a captured run takes it, and held until the
// output is closed. No lock (null) for any other name, for the folder
// whose lock the run holds already, which would be waited for for ever,
// and for a folder that cannot be opened, which leaves the report to the
// opening of the file.
StatusOr<std::unique_ptr<File>> lock_if_capture_name(const std::string& name,
                                                     const std::filesystem::path& path,
                                                     const OutputGuard& guard, Platform& platform) {
  if (path.filename() != kCaptureFileName) return std::unique_ptr<File>();
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (guard.locked_folder && same_file(*guard.locked_folder, platform.identify(folder))) {
    return std::unique_ptr<File>();
  }
  Opened lock = lock_run_folder(platform, folder);
  if (lock.error == ENOENT || lock.error == ENOTDIR) return std::unique_ptr<File>();
  if (lock.error != 0) return Status::Fatal(open_refused_failure(name, lock.error));
  return std::move(lock.file);
}

}  // namespace

OutputDestination OutputDestination::on_stream(std::string name, File& stream, RecordKind kind) {
  OutputDestination destination;
  destination.name_ = std::move(name);
  destination.stream_ = &stream;
  destination.kind_ = kind;
  return destination;
}

OutputDestination OutputDestination::discarding(std::string name, RecordKind kind) {
  OutputDestination destination;
  destination.name_ = std::move(name);
  destination.kind_ = kind;
  destination.discard_ = true;
  return destination;
}

OutputDestination OutputDestination::on_file(std::string name, std::unique_ptr<File> file,
                                             RecordKind kind, EarlierContents earlier,
                                             int refusal) {
  OutputDestination destination;
  destination.name_ = std::move(name);
  destination.file_ = std::move(file);
  destination.kind_ = kind;
  destination.empty_before_first_record_ = earlier == EarlierContents::kReplacedAtFirstRecord;
  destination.refusal_ = refusal;
  return destination;
}

// Hands what a disk file's buffer holds to the system.
Status OutputDestination::flush() {
  if (file_ == nullptr || unwritten_.empty()) return Status::Ok();
  Status status = write_through(name_, *file_, unwritten_);
  unwritten_.clear();
  return status;
}

// Writes `bytes` in one piece. Standard output and standard error take
// them in one write at once, so a refused write is found at the record that
// meets it, before the run goes on to anything else; nothing stays buffered
// across records. A disk file gathers its bytes in a buffer of its own until
// the buffer is full or the file is closed.
Status OutputDestination::put(std::string_view bytes) {
  if (discard_ || bytes.empty()) return Status::Ok();
  // Every CR LF passes through here, whatever wrote it, so this one place
  // gives a run its LF line ends.
  std::string converted;
  if (line_ends_ != LineEnds::kCrLf) {
    converted = with_line_ends(bytes, line_ends_);
    bytes = converted;
  }
  if (stream_ != nullptr) return write_through(name_, *stream_, bytes);
  if (refusal_ != 0) return Status::Fatal(write_failure(name_, refusal_));
  if (empty_before_first_record_) {
    // The file keeps what it held until now, when the run's first record
    // replaces all of it.
    // It is emptied through the run's own opening, never by its name, which
    // may name another file by now.
    empty_before_first_record_ = false;
    int emptied = file_->truncate();
    if (emptied == 0) emptied = file_->seek_to_start();
    if (emptied != 0) return Status::Fatal(write_failure(name_, emptied));
  }
  unwritten_ += bytes;
  if (unwritten_.size() < kFileBuffer) return Status::Ok();
  return flush();
}

Status OutputDestination::write_raw(std::string_view text) { return put(text); }

Status OutputDestination::end_pending_line() {
  if (kind_ != RecordKind::kCarriageControl || !line_pending_) return Status::Ok();
  line_pending_ = false;
  return put(kLineEnd);
}

Status OutputDestination::write_record(std::string_view record) {
  if (kind_ == RecordKind::kPlain) {
    // One write for the record and its line end, where a short record allows.
    if (record.size() > kShortRecord) {
      if (Status s = put(record); !s.ok()) return s;
      return put(kLineEnd);
    }
    char line[kShortRecord + kLineEnd.size()];
    record.copy(line, record.size());
    kLineEnd.copy(line + record.size(), kLineEnd.size());
    return put(std::string_view(line, record.size() + kLineEnd.size()));
  }
  std::string bytes;
  append_console_form(line_pending_, record, bytes);
  line_pending_ = true;
  return put(bytes);
}

Status OutputDestination::write_records(std::string_view lines) {
  if (kind_ == RecordKind::kPlain) return put(lines);
  // The console takes each record on its own (its line ends come before the
  // records, not after them), and all of them in one write.
  std::string bytes;
  bytes.reserve(lines.size());
  bool line_pending = line_pending_;
  while (!lines.empty()) {
    const std::size_t end = lines.find(kLineEnd);
    append_console_form(line_pending, lines.substr(0, end), bytes);
    line_pending = true;
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + kLineEnd.size());
  }
  line_pending_ = line_pending;
  return put(bytes);
}

Status OutputDestination::write_stop_line() {
  std::string bytes(line_pending_ ? kLineEnd : "");
  bytes += "Stop - Program terminated.\r\n";
  return put(bytes);
}

Status OutputDestination::close() {
  Status status = Status::Ok();
  if (kind_ == RecordKind::kCarriageControl && line_pending_) {
    line_pending_ = false;
    status = put(kLineEnd);
  }
  if (file_ != nullptr) {
    Status flushed = flush();
    const std::unique_ptr<File> file = std::move(file_);
    const int closed = file->close();
    folder_lock_.reset();
    if (status.ok()) status = std::move(flushed);
    if (status.ok() && closed != 0) status = Status::Fatal(close_failure(name_, closed));
  }
  return status;
}

Destinations::Destinations(Platform& platform)
    : console(OutputDestination::on_stream("CON", platform.standard(StandardStream::kOutput))),
      error(OutputDestination::on_stream("ERR", platform.standard(StandardStream::kError))) {}

void use_line_ends(Destinations& destinations, LineEnds ends) {
  destinations.line_ends = ends;
  destinations.console.set_line_ends(ends);
  destinations.error.set_line_ends(ends);
  destinations.output_file.set_line_ends(ends);
}

namespace {

// `made` as the run's output file, writing the line ends every other
// destination of the run writes.
OutputDestination* keep_as_output_file(Destinations& destinations, OutputDestination made) {
  made.set_line_ends(destinations.line_ends);
  destinations.output_file = std::move(made);
  return &destinations.output_file;
}

}  // namespace

StatusOr<OutputDestination*> open_output_file(Destinations& destinations, Platform& platform,
                                              std::string_view name,
                                              const std::filesystem::path& folder,
                                              const OutputGuard& guard) {
  std::string chosen(trim_blanks(name));
  if (chosen.empty()) {
    StatusOr<std::string> asked =
        ask_for_name(destinations.console, platform.standard(StandardStream::kInput));
    if (!asked.ok()) return asked.status();
    chosen = std::move(asked.value());
  }
  destinations.output_name = chosen;

  const NamedOutput named = platform.output_device(chosen);
  RecordKind kind = RecordKind::kCarriageControl;
  switch (named.device) {
    case OutputDevice::kConsole: return &destinations.console;
    case OutputDevice::kError: return &destinations.error;
    case OutputDevice::kNull:
      return keep_as_output_file(destinations, OutputDestination::discarding(chosen));
    case OutputDevice::kSystemDevice: {
      // Written only; a device that cannot be opened is the OPEN report.
      Opened device = platform.open(named.device_path, OpenMode::kWrite);
      if (device.file == nullptr) return Status::Fatal(open_failure(chosen, device.error));
      return keep_as_output_file(
          destinations,
          OutputDestination::on_file(chosen, std::move(device.file), RecordKind::kCarriageControl,
                                     EarlierContents::kKept));
    }
    case OutputDevice::kConsoleFormFile: break;
    case OutputDevice::kNone: kind = RecordKind::kPlain; break;
  }
  // No file can have a NUL byte in its name (the prompt may read one); the
  // system would open the name cut at the NUL instead.
  if (chosen.find('\0') != std::string::npos) return Status::Fatal(open_failure(chosen, EINVAL));
  const std::filesystem::path path = locate_file(chosen, folder).path;
  StatusOr<std::unique_ptr<File>> lock = lock_if_capture_name(chosen, path, guard, platform);
  if (!lock.ok()) return lock.status();
  StatusOr<OpenedFile> opened = open_disk_file(chosen, path, platform);
  if (!opened.ok()) return opened.status();
  const StatusOr<EarlierContents> earlier =
      check_output_is_no_input(chosen, opened.value(), guard.inputs, platform);
  if (!earlier.ok()) return earlier.status();
  OutputDestination file = OutputDestination::on_file(chosen, std::move(opened.value().file), kind,
                                                      earlier.value(), opened.value().refusal);
  file.hold_folder_lock(std::move(lock.value()));
  return keep_as_output_file(destinations, std::move(file));
}

Status close_all_destinations(Destinations& destinations) {
  if (destinations.closed) return Status::Ok();
  destinations.closed = true;
  Status status = destinations.output_file.close();
  Status error_status = destinations.error.close();
  Status console_status = destinations.console.close();
  if (status.ok()) status = std::move(error_status);
  if (status.ok()) status = std::move(console_status);
  return status;
}

}  // namespace lpplot
