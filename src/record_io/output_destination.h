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
#include <span>
#include <string>
#include <string_view>

#include "base/line_ends.h"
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
  int write_error = 0;  // a file opened for reading only: every write fails with this errno
  LineEnds line_ends = LineEnds::kCrLf;  // how every CR LF written here ends up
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
};

// Makes every destination of `destinations`, and the output file when it is
// opened, write its CR LFs as `ends` says.
void use_line_ends(Destinations& destinations, LineEnds ends);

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
// of plain records. A disk file is taken inside `folder` (relative
// names), created if missing and emptied only when the first record is
// written, through its own opening. An existing FIFO, device or socket is
// opened for writing only, so its reader gets every record (the opening
// waits for one) and a reader that leaves ends the run. Once a disk file is
// open, what the opening is (never what its name names) is compared with
// `inputs`, the files the run reads: a regular file that is one of them by
// device and inode (by another name or through a link, too) is refused with
// F6422, so the data cannot be lost; a FIFO or a device is never refused. An
// identity the system cannot tell, of the output or of an input, is F6420
// with the system's text.
Status open_output_file(Destinations& destinations, std::string_view field, Platform& platform,
                        const std::filesystem::path& folder, OutputDestination*& chosen,
                        std::span<const FileIdentity> inputs = {});

// The devices that stand for the standard streams, which an output file
// name chooses by its part before its last '.', in any case and with any
// extension ("err.txt" is standard error), as open_output_file judges it.
enum class StreamDevice {
  kNone,            // any other name, a name with a folder in it included
  kStandardOutput,  // "CON", "USER"
  kStandardError,   // "ERR"
  kDiscard,         // "NUL"
};
StreamDevice stream_device_named(std::string_view name);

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
