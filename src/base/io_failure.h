// The fatal input/output report: which operation failed on which file, and
// why. Deep code never ends the program; it hands an IoFailure up inside a
// Status, and the program's entry writes the report once and ends the run.
#ifndef LPPLOT_BASE_IO_FAILURE_H_
#define LPPLOT_BASE_IO_FAILURE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/line_ends.h"

namespace lpplot {

class File;

// Error numbers, printed as "F" and four digits.
inline constexpr int kFileNotFound = 6416;       // "file not found"
inline constexpr int kReadRefused = 6500;        // "file not open for reading or file locked"
inline constexpr int kEndOfFile = 6501;          // "end of file encountered"
inline constexpr int kInvalidReal = 6103;        // "invalid REAL"
inline constexpr int kRealOverflow = 6104;       // "REAL math overflow"
inline constexpr int kInvalidNumber = 6504;      // "invalid number in input"
inline constexpr int kRepeatNotPositive = 6502;  // "positive integer expected in repeat field"
inline constexpr int kMultipleRepeat = 6503;     // "multiple repeat field"
// Conditions of this program's own, reported with the system's text.
inline constexpr int kOpenRefused = 6420;       // a file or device exists but cannot be opened
inline constexpr int kOutputIsDataFile = 6422;  // "output file is the data file"
inline constexpr int kWriteFailed = 6600;       // a write or flush was refused (disk full, ...)
inline constexpr int kCloseFailed = 6601;       // closing a file failed
inline constexpr int kOutOfMemory = 6700;       // "not enough memory"
inline constexpr int kCopyTooLarge = 6701;      // a copy of data read once outgrew its limit

// The operations a report can name, as printed.
inline constexpr std::string_view kOpOpen = ": OPEN(";
inline constexpr std::string_view kOpRead = ": READ(";
inline constexpr std::string_view kOpWrite = ": WRITE(";
inline constexpr std::string_view kOpClose = ": CLOSE(";
inline constexpr std::string_view kOpRewind = ": REWIND(";

struct IoFailure {
  int number = 0;
  std::string_view operation;  // one of the kOp constants
  std::string file_name;       // the name as used (trimmed); "CON" for standard output
  std::string message;         // may be empty: the report then has no "- " line
  // A line of the program's own that follows the report, with its LF (which
  // field of which line of a table failed, say); usually empty.
  std::string note;
};

// The standard message of an error number of the table above; empty for the
// numbers this program reports with the system's own text.
std::string_view standard_message(int number);

// A failure with the standard message of `number`.
IoFailure io_failure(int number, std::string_view operation, std::string_view file_name);

// A failed open: "file not found" (F6416) when nothing of that name exists,
// otherwise F6420 with the system's text for `error_number` (an errno value).
IoFailure open_failure(std::string_view file_name, int error_number);

// F6420 with the system's text for `error_number`, whatever it is: a file
// that is there but could not be opened, checked or made.
IoFailure open_refused_failure(std::string_view file_name, int error_number);

// A failed write or close, with the system's text for `error_number`.
IoFailure write_failure(std::string_view file_name, int error_number);
IoFailure close_failure(std::string_view file_name, int error_number);

// F6701, a READ of `file_name`: the data held more than the `limit` bytes a
// copy may take. The message names the limit: "data larger than 1 GiB" for
// the program's own, in bytes when it is no whole number of GiB.
IoFailure too_large_failure(std::string_view file_name, std::uint64_t limit);

// The report exactly as the program prints it:
// CR LF "run-time error F6103: READ(name)" CR LF "- message" CR LF
// (without a message the "- " part is left out, the CR LFs stay), then the
// note as it stands. Every
// control character of the name (below 0x20, and 0x7F) is printed as '?', so
// a name cannot break the report into lines of its own.
std::string io_failure_report(const IoFailure& failure);

// Writes the report to `err` in one write, its CR LFs as `ends` says. A
// report that cannot be written has nowhere else to go, so its failure is
// not returned.
void report_io_failure(File& err, const IoFailure& failure, LineEnds ends = LineEnds::kCrLf);

// Writes the F6700 "not enough memory" report of a READ of `file_name`,
// formed as io_failure_report forms it, without allocating any memory: it
// is written when an allocation has just failed. With LF line ends each CR
// LF of it is a lone LF.
void report_out_of_memory(File& err, std::string_view file_name,
                          LineEnds ends = LineEnds::kCrLf) noexcept;

}  // namespace lpplot

#endif  // LPPLOT_BASE_IO_FAILURE_H_
