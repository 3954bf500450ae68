/*
 * Each kind of failure has a builder that fills an IoFailure, its message taken from a fixed
 * table, from the system's text for an errno value or, for an oversized copy, from the limit.
 * io_failure_report lays the result out with CR LF line ends, and report_io_failure converts those
 * and writes the text. report_out_of_memory repeats the layout from fixed strings, so a change to
 * the layout must be made in both places.
 */
#include "base/io_failure.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "base/platform.h"

namespace lpplot {

std::string_view standard_message(int number) {
  switch (number) {
    case kFileNotFound: return "file not found";
    case kReadRefused: return "file not open for reading or file locked";
    case kEndOfFile: return "end of file encountered";
    case kInvalidReal: return "invalid REAL";
    case kRealOverflow: return "REAL math overflow";
    case kInvalidNumber: return "invalid number in input";
    case kRepeatNotPositive: return "positive integer expected in repeat field";
    case kMultipleRepeat: return "multiple repeat field";
    case kOutputIsDataFile: return "output file is the data file";
    case kOutOfMemory: return "not enough memory";
    default: return {};
  }
}

// The failure keeps `operation` as a view, so its characters must outlive the failure, as those of
// the kOp constants do.
IoFailure io_failure(int number, std::string_view operation, std::string_view file_name) {
  return IoFailure{
      number, operation, std::string(file_name), std::string(standard_message(number)), {}};
}

namespace {

// An `error_number` of 0 gives an empty message, and the report then has no "- " part.
IoFailure system_failure(int number, std::string_view operation, std::string_view file_name,
                         int error_number) {
  return IoFailure{number,
                   operation,
                   std::string(file_name),
                   error_number != 0 ? system_error_text(error_number) : std::string(),
                   {}};
}

}  // namespace

IoFailure open_failure(std::string_view file_name, int error_number) {
  if (error_number == ENOENT) return io_failure(kFileNotFound, kOpOpen, file_name);
  return open_refused_failure(file_name, error_number);
}

IoFailure open_refused_failure(std::string_view file_name, int error_number) {
  return system_failure(kOpenRefused, kOpOpen, file_name, error_number);
}

IoFailure write_failure(std::string_view file_name, int error_number) {
  return system_failure(kWriteFailed, kOpWrite, file_name, error_number);
}

IoFailure close_failure(std::string_view file_name, int error_number) {
  return system_failure(kCloseFailed, kOpClose, file_name, error_number);
}

IoFailure too_large_failure(std::string_view file_name, std::uint64_t limit) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  // Zero is tested first because 0 % kGiB is 0 too: it reads "0 bytes", 2147483648 reads "2 GiB"
  // and 1000 reads "1000 bytes".
  const std::string size = limit != 0 && limit % kGiB == 0 ? std::to_string(limit / kGiB) + " GiB"
                                                           : std::to_string(limit) + " bytes";
  return IoFailure{kCopyTooLarge, kOpRead, std::string(file_name), "data larger than " + size, {}};
}

namespace {

// A control character of a name would reach standard error as it is: a CR
// LF in a file name could write a second report line of its own making.
char printable(char c) {
  // Where char is signed, a byte such as 0xC3 is negative and would compare below 0x20; unsigned,
  // the bytes of a UTF-8 name pass unchanged.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F ? '?' : c;
}

}  // namespace

std::string io_failure_report(const IoFailure& failure) {
  std::string report = "\r\nrun-time error F" + std::to_string(failure.number);
  report += failure.operation;
  for (const char c : failure.file_name) report += printable(c);
  report += ")\r\n";
  if (!failure.message.empty()) report += "- " + failure.message;
  report += "\r\n";
  report += failure.note;
  return report;
}

void report_io_failure(File& err, const IoFailure& failure, LineEnds ends) {
  // The conversion covers the note as well; a lone LF there stays as it is.
  [[maybe_unused]] const Transfer written =
      err.write_all(with_line_ends(io_failure_report(failure), ends));
}

void report_out_of_memory(File& err, std::string_view file_name, LineEnds ends) noexcept {
  // The report is gathered in a buffer on the stack and written in one
  // write, as every report is; a name too long for it goes in pieces.
  static_assert(kOutOfMemory == 6700);
  // Both forms are spelled out because with_line_ends returns a std::string, which may allocate.
  const bool lf = ends == LineEnds::kLf;
  const std::string_view head =
      lf ? "\nrun-time error F6700: READ(" : "\r\nrun-time error F6700: READ(";
  const std::string_view tail = lf ? ")\n- not enough memory\n" : ")\r\n- not enough memory\r\n";
  std::array<char, 512> buffer{};
  std::size_t used = 0;
  const auto put = [&](std::string_view bytes) {
    for (const char c : bytes) {
      // A full buffer is written only when another byte arrives. With CR LF ends the head takes 29
      // bytes and the tail 24, so a name of up to 459 bytes still goes out in one write.
      if (used == buffer.size()) {
        [[maybe_unused]] const Transfer written = err.write_all({buffer.data(), used});
        used = 0;
      }
      buffer[used++] = c;
    }
  };
  put(head);
  for (const char c : file_name) {
    const char shown = printable(c);
    put({&shown, 1});
  }
  put(tail);
  [[maybe_unused]] const Transfer written = err.write_all({buffer.data(), used});
}

}  // namespace lpplot
