// Where records go, and what a record becomes there.
//
// A carriage-control destination (the console, and the devices) shows a
// record without its first character, which only says "new line": the CR LF
// that ends a line is written when the next record begins, or when the
// destination is closed. A plain destination (a disk file) receives every
// record unchanged, leading blank included, followed by CR LF.
#ifndef LPPLOT_RECORD_IO_OUTPUT_DESTINATION_H_
#define LPPLOT_RECORD_IO_OUTPUT_DESTINATION_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/line_ends.h"
#include "base/platform.h"
#include "base/status.h"
#include "base/status_or.h"

namespace lpplot {

enum class RecordKind { kCarriageControl, kPlain };

// What an opened file held before the run: kept until the run's first
// record arrives, which empties it through the run's own opening so that it
// ends up holding exactly this run's records (a regular file); or never
// touched (a FIFO, a device, or a file that refuses every write anyway).
enum class EarlierContents { kKept, kReplacedAtFirstRecord };

// One place records go: a standard stream, an opened file or device, or
// nowhere (the null device). It keeps its invariants itself: a stream is
// written at once, record by record; a file's bytes gather in a buffer of
// its own until it is full or the file is closed; a carriage-control
// destination owes the line end of its last line until the next record or
// the closing. Moves, never copies.
class OutputDestination {
 public:
  // A destination that takes nothing yet: closing it does nothing.
  OutputDestination() = default;
  OutputDestination(OutputDestination&&) = default;
  OutputDestination& operator=(OutputDestination&&) = default;

  // Standard output or standard error (or any file lent for as long as the
  // destination lives), written at once; `name` is what reports print.
  static OutputDestination on_stream(std::string name, File& stream,
                                     RecordKind kind = RecordKind::kCarriageControl);
  // The null device: takes every record and keeps none (`kind` only says
  // what the records are made into before they go).
  static OutputDestination discarding(std::string name,
                                      RecordKind kind = RecordKind::kCarriageControl);
  // An opened file or device, closed by close(). A `refusal` other than 0
  // (a file that could be opened for reading only) fails every write with
  // that errno, and the file keeps what it held.
  static OutputDestination on_file(std::string name, std::unique_ptr<File> file, RecordKind kind,
                                   EarlierContents earlier, int refusal = 0);

  // As reports print it; "CON" for standard output.
  const std::string& name() const { return name_; }
  RecordKind kind() const { return kind_; }
  // Whether the records go nowhere (the null device).
  bool discards() const { return discard_; }
  // How every CR LF written here ends up, whatever writes it: records, line
  // ends, the stop line and the prompt alike. CR LF until set.
  LineEnds line_ends() const { return line_ends_; }
  void set_line_ends(LineEnds ends) { line_ends_ = ends; }

  // Writes one record; its first character is the carriage-control
  // character. On a carriage-control destination a blank (or any character
  // but '0', '1', '+') starts a new line; the record itself needs no line
  // end. A stream receives the record in one write of its own, at once, so
  // a failure is returned by the record that meets it.
  Status write_record(std::string_view record);

  // Writes the records that stand one after another in `lines`, each
  // followed by CR LF and none holding a CR LF of its own, exactly as
  // write_record would write them one by one, but in one write: a disk file
  // receives `lines` as they are, a stream all their console form at once.
  Status write_records(std::string_view lines);

  // Whether each free-format statement goes in a write of its own: a stream
  // takes it so, so that a refused write is found at the statement it
  // belongs to. A disk file takes many at once.
  bool writes_each_statement_at_once() const { return stream_ != nullptr; }

  // Writes `text` as it stands, outside the record convention (the stop
  // line, the name prompt). The line state is not touched.
  Status write_raw(std::string_view text);

  // Ends a pending line of a carriage-control destination with CR LF and
  // clears the line state. Nothing happens when no line is pending.
  Status end_pending_line();

  // Writes "Stop - Program terminated." CR LF, after CR LF when a line is
  // pending, in one write; the line state stays as it was, so closing the
  // destination afterwards ends the pending line once more.
  Status write_stop_line();

  // Keeps `lock`, the lock of the output file's folder, until the
  // destination is closed, and lets go of it then, after the file.
  void hold_folder_lock(std::unique_ptr<File> lock) { folder_lock_ = std::move(lock); }
  bool holds_folder_lock() const { return folder_lock_ != nullptr; }

  // Ends a pending line, writes out the file's buffer and closes the file,
  // then lets go of a folder lock it holds; the first failure is returned.
  // A second call does nothing.
  Status close();

 private:
  // Hands `bytes` to the stream or to the file's buffer.
  Status put(std::string_view bytes);
  Status flush();

  RecordKind kind_ = RecordKind::kCarriageControl;
  std::string name_;
  File* stream_ = nullptr;      // lent: standard output or standard error
  std::unique_ptr<File> file_;  // owned: an opened disk file or device
  std::string unwritten_;       // bytes of file_ not yet handed to the system
  bool discard_ = false;
  bool line_pending_ = false;  // carriage control: the last line still needs its CR LF
  bool empty_before_first_record_ = false;
  int refusal_ = 0;
  std::unique_ptr<File> folder_lock_;  // held while the file is open
  LineEnds line_ends_ = LineEnds::kCrLf;
};

// The text of F6422 for an output file that standard output or standard
// error writes: the console's own bytes would land inside the page.
inline constexpr std::string_view kOutputIsStandardOutput = "output file is standard output";

// What the opening of an output file must know of the run: `inputs`, the
// files the run reads, which the output must not be, and the folder whose
// lock the run holds already (a captured run's), which it must not wait for.
struct OutputGuard {
  std::span<const FileIdentity> inputs;
  std::optional<FileIdentity> locked_folder;
};

// Every destination of one run. Standard output exists from the start; the
// output file is opened at most once. Not copyable: the run's output pointer
// refers to one of these members.
struct Destinations {
  // Standard output and standard error are those of `platform`, which must
  // outlive the destinations.
  explicit Destinations(Platform& platform);
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  OutputDestination console;      // standard output, also when redirected
  OutputDestination error;        // standard error, the "ERR" device
  OutputDestination output_file;  // the file or device named by "-o"
  bool closed = false;
  // The line ends of every destination, the output file opened later
  // included, and of the fatal report.
  LineEnds line_ends = LineEnds::kCrLf;
  // The output file's name as open_output_file took it (typed at the prompt
  // when the command line gave it blank), whatever it turned out to name;
  // empty until then.
  std::string output_name;
};

// Makes every destination of `destinations`, and the output file when it is
// opened, write its CR LFs as `ends` says.
void use_line_ends(Destinations& destinations, LineEnds ends);

// Opens the output file `name` (trimmed) and returns the destination that
// receives the run's output: one of `destinations`. A blank name is asked
// for on standard output and read from the standard input of `platform`
// (F6500 when the read is refused, F6501 at the end of the input), which
// also opens the file and says what the name stands for
// (Platform::output_device): standard output, standard error, the null
// device, one of the system's devices (opened for writing; a device that
// cannot be opened is the OPEN report), a disk file that receives the
// records in the console's form, or else a disk file of plain records. A
// disk file is taken inside `folder` (relative names) and opened once by
// its name, for writing, made when missing; what that opening is decides
// the rest, never a look at the name: a regular file is emptied only when
// the first record is written, through its own opening; a FIFO, device or
// socket is written as it is (a FIFO's opening waits for its reader, and a
// reader that leaves ends the run). A regular file that is one of
// `guard.inputs` by device and inode (by another name or through a link,
// too) is refused with F6422 "output file is the data file", and one that
// standard output or standard error writes with F6422 "output file is
// standard output", before anything is written to it; a FIFO or a device is
// never refused. An identity the system cannot tell, of the output or of an
// input, is F6420 with the system's text. An output file whose last part is
// "plot_tmp.zz1" is opened only under the lock of its folder
// (lock_run_folder), which lasts until it is closed, unless that folder is
// `guard.locked_folder`.
StatusOr<OutputDestination*> open_output_file(Destinations& destinations, Platform& platform,
                                              std::string_view name,
                                              const std::filesystem::path& folder,
                                              const OutputGuard& guard = {});

// Closes every open destination once: pending lines get their CR LF, the
// output file's buffer is written out and the file closed, standard output
// comes last. A failed write or close is returned as the fatal failure; a
// second call does nothing.
Status close_all_destinations(Destinations& destinations);

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_OUTPUT_DESTINATION_H_
