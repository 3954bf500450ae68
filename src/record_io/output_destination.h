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

#include "base/platform.h"
#include "base/status.h"

namespace lpplot {

enum class RecordKind { kCarriageControl, kPlain };

struct OutputDestination {
  RecordKind kind = RecordKind::kCarriageControl;
  std::string name;            // as reports print it; "CON" for standard output
  File* stream = nullptr;      // standard output or standard error, lent by the platform
  std::unique_ptr<File> file;  // an opened disk file or device
  std::string unwritten;       // bytes of `file` not yet handed to the system
  bool discard = false;        // the null device
  bool line_pending = false;   // carriage control: the last line still needs its CR LF
  // An existing disk file keeps its contents until the first record arrives;
  // then it is emptied, so it ends up holding exactly this run's records.
  bool empty_before_first_record = false;
  std::filesystem::path path;
  int write_error = 0;  // a file that cannot be written: every write fails with this errno
  // The lock of the folder of an output file named "plot_tmp.zz1", held
  // until the file is closed.
  std::unique_ptr<File> folder_lock;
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
};

// Writes one record; its first character is the carriage-control character.
// On a carriage-control destination a blank (or any character but '0', '1',
// '+') starts a new line; the record itself needs no line end. Standard
// output and standard error receive the record in one write of its own, at
// once, so a failure is returned by the record that meets it.
Status write_record(OutputDestination& destination, std::string_view record);

// Writes the records that stand one after another in `lines`, each followed
// by CR LF and none holding a CR LF of its own, exactly as write_record would
// write them one by one, but in one write: a disk file receives `lines` as
// they are, standard output all their console form, written at once.
Status write_records(OutputDestination& destination, std::string_view lines);

// Whether `destination` takes each free-format statement in a write of its
// own: standard output and standard error do, so that a refused write is
// found at the statement it belongs to. A disk file takes many at once.
bool writes_each_statement_at_once(const OutputDestination& destination);

// Writes `text` as it stands, outside the record convention (the stop line,
// the name prompt). The line state is not touched.
Status write_raw(OutputDestination& destination, std::string_view text);

// Ends a pending line of a carriage-control destination with CR LF and
// clears the line state. Nothing happens when no line is pending.
Status end_pending_line(OutputDestination& destination);

// Opens the output file named by the blank-filled `field` and sets `chosen`
// to the destination that receives the run's output. A blank name is asked
// for on standard output and read from the standard input of `platform`
// (F6500 when the read is refused, F6501 at the end of the input), which
// also opens the file. "CON" and "USER" choose standard output,
// "ERR" standard error, "NUL" discards (any case, any extension, no '/' in
// the name, nor on Windows a '\' or a drive letter's ':'). "PRN", "LPT1",
// "AUX" and "COM1" are on Windows the system's devices of those names,
// opened for writing (a device that cannot be opened is the OPEN report);
// elsewhere they, and "LINE" everywhere, are disk files of that name. Both
// receive the records in the console's form; any other name is a disk file
// of plain records. A disk file is taken inside `folder` (relative names)
// and opened once by its name, for writing, made when missing; what that
// opening is decides the rest, never a look at the name: a regular file is
// emptied only when the first record is written, through its own opening;
// a FIFO, device or socket is written as it is (a FIFO's opening waits for
// its reader, and a reader that leaves ends the run). A regular file that
// is one of `guard.inputs` by device and inode (by another name or through
// a link, too) is refused with F6422 "output file is the data file", and
// one that standard output or standard error writes with F6422 "output
// file is standard output", before anything is written to it; a FIFO or a
// device is never refused. An identity the system cannot tell, of the
// output or of an input, is F6420 with the system's text. An output file
// whose last part is "plot_tmp.zz1" is opened only under the lock of its
// folder (lock_run_folder), which lasts until it is closed, unless that
// folder is `guard.locked_folder`.
Status open_output_file(Destinations& destinations, std::string_view field, Platform& platform,
                        const std::filesystem::path& folder, OutputDestination*& chosen,
                        const OutputGuard& guard = {});

// Ends a pending console line (keeping the line state), writes
// "Stop - Program terminated." CR LF to standard output and returns
// Status::Stopped(). The caller then ends the run with close_all_destinations.
Status stop_program(Destinations& destinations);

// Closes every open destination once: pending lines get their CR LF, the
// output file's buffer is written out and the file closed, standard output
// comes last. A failed write or close is returned as the fatal failure; a
// second call does nothing.
Status close_all_destinations(Destinations& destinations);

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_OUTPUT_DESTINATION_H_
