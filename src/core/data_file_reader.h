// Opening and counting a data file: its comment header, its rows and the
// number of values of its first row.
#ifndef LPPLOT_CORE_DATA_FILE_READER_H_
#define LPPLOT_CORE_DATA_FILE_READER_H_

#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/file_ref.h"
#include "base/platform.h"
#include "base/run_values.h"
#include "base/status.h"
#include "base/status_or.h"
#include "core/text_reader.h"
#include "core/value_reader.h"
#include "record_io/output_destination.h"

namespace lpplot {

// The run's one opening of the data file, with its name as reports print
// it. Every pass reads the opening from its start, so no pass opens the
// name again. For a file that can be read only once (a pipe, a device) it
// is a copy of it in an unnamed temporary file; in a captured run, the
// run's own opening of its copy of standard input.
struct DataFile {
  std::string name;
  std::shared_ptr<File> file;
};

// Opens the existing file `data_file` names through `platform`, for
// reading, once for the whole run. What the opening is is asked of the
// opening itself, never of the name again: a file that can be read only
// once (a pipe, a FIFO, a character device) is read whole into an unnamed
// temporary file and closed, and the copy is kept instead. Fails with the
// report of the open (F6416 when no such file exists), F6420 when the
// system cannot tell what the opening is, F6500 for a refused read of it,
// F6701 when it holds more than the platform's copy_limit bytes (an endless
// device, say). The copy has no name, so what fails in it is reported with
// its folder (Platform::temporary_folder): F6420 OPEN(folder) when it
// cannot be made, F6600 WRITE(folder) when it cannot be written, F6500
// REWIND(folder).
StatusOr<DataFile> open_data_file(const FileRef& data_file, Platform& platform);

// One pass over the data file: the reader of its text, over the run's one
// opening of the file. Moved, never copied.
class DataPass {
 public:
  // REQUIRES: the pass was started by start_pass.
  TextReader& reader() {
    assert(reader_.has_value());
    return *reader_;
  }

 private:
  friend StatusOr<DataPass> start_pass(const DataFile& data_file);
  std::optional<TextReader> reader_;
};

// Starts a pass over the data: sets the run's opening of the data file
// back to its start and passes over its comment header, the lines at the
// top whose first character is '"', '!', '#' or '*'. The pass's reader then
// stands at the start of the first line after them, or at the end of the
// text. Fails with F6500 REWIND when the file cannot be set to its start,
// or F6500 READ for a refused read.
// REQUIRES: data_file.file is open.
StatusOr<DataPass> start_pass(const DataFile& data_file);

// The number of data rows. Nothing bounds it but the length of the file,
// so it is counted in 64 bits: no file can make it wrap round to a count
// that passes for a small one.
using RowCount = int64_t;

// The shape of a data file: its rows, the values of its first row, and
// those values as one read leaves them.
struct DataFileCounts {
  RowCount row_count = 0;    // non-blank lines after the comment header, not limited to 3000
  int32_t column_count = 0;  // values of the first data line, 0..kRowCapacity
  // The first data line read into a row of zeros: the values the read
  // takes fill their elements, null values and everything after a slash
  // leave theirs at 0. The rows read later start from it.
  RowBuffer first_row{};
};

// The report of a read of `data_file` that ended with `result` (not
// kDone): F6501 for the end of the file, otherwise the result's own
// condition.
IoFailure read_failure(const DataFile& data_file, const ReadResult& result);

// Counts the non-blank lines after the comment header, to the end of the
// file, judging the first value of each as the rows are counted: the first
// that is not valid fails with its report (F6103, ...), wherever it stands.
// The count is held in a `Count` and stays at the largest value a Count
// holds rather than wrap. count_data_file counts in a RowCount; a narrower
// type shows that end with a short file.
// REQUIRES: data_file.file is open.
template <typename Count>
StatusOr<Count> count_data_rows(const DataFile& data_file) {
  StatusOr<DataPass> pass = start_pass(data_file);
  if (!pass.ok()) return pass.status();
  TextReader& reader = pass.value().reader();
  Count row_count = 0;
  constexpr Count kLargest = std::numeric_limits<Count>::max();
  // Each read of one value starts on a new line, passes over blank lines
  // and then the rest of its own line, so every non-blank line is one
  // successful read. The rows a read window shows whole are mostly passed
  // in one loop; the row it stops at is read alone.
  for (;;) {
    const int64_t rows = pass_window_rows(reader);
    row_count = rows >= static_cast<int64_t>(kLargest - row_count)
                    ? kLargest
                    : static_cast<Count>(row_count + rows);
    const ReadResult result = pass_row(reader);
    if (result.outcome == ReadOutcome::kEndOfFile) return row_count;
    if (result.outcome == ReadOutcome::kError) {
      return Status::Fatal(read_failure(data_file, result));
    }
    if (row_count < kLargest) ++row_count;
  }
}

// Counts the non-blank lines after the comment header and the values the
// first data line holds within its first 800 characters, at most
// kRowCapacity: the values up to the first one that is not valid, null
// values counted. The first data line is the first line after the header
// holding anything but blanks and tabs; with none, column_count is 0. A
// first line of more values writes the ALERT record to `console`. Fails
// with the fatal report of the pass or read that went wrong.
StatusOr<DataFileCounts> count_data_file(const DataFile& data_file, OutputDestination& console);

}  // namespace lpplot

#endif  // LPPLOT_CORE_DATA_FILE_READER_H_
