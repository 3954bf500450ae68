// Opening and counting a data file: its comment header, its rows and the
// number of values of its first row.
#ifndef LPPLOT_CORE_DATA_FILE_READER_H_
#define LPPLOT_CORE_DATA_FILE_READER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/file_ref.h"
#include "base/run_values.h"
#include "base/status.h"
#include "base/status_or.h"
#include "core/text_reader.h"
#include "core/value_reader.h"
#include "record_io/output_destination.h"

namespace lpplot {

// An open data file and the reader of its text; the file is closed when
// this goes. Neither copied nor moved, since the reader holds its buffer.
class DataFile {
 public:
  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Requires a successful open_data_file.
  TextReader& reader() { return *reader_; }

 private:
  friend Status open_data_file(const FileRef& data_file, DataFile& file);
  // The file opened for this reading (empty for the copy); it outlives the
  // reader, which is declared after it.
  std::unique_ptr<File> owned_;
  std::optional<TextReader> reader_;
};

// When `data_file` names something that is neither a regular file nor a
// folder (a pipe such as the shell's <(...), a character device), which
// could not be read a second time, reads it once, whole, into an anonymous
// temporary file and sets data_file.copy to it (data_file.platform opens both); otherwise does
// nothing (a missing file or a folder is reported by the first opening). Fails with the report of
// the open, of a refused read (F6500), or F6600 WRITE when the copy cannot be written.
Status hold_unrepeatable_data_file(FileRef& data_file);

// Opens the existing file `data_file` (or its copy) for reading into `file`
// (which must not be open yet) and passes over its comment header: the lines
// at the top whose first character is '"', '!', '#' or '*'. The reader then
// stands at the start of the first line after them, or at the end of the
// text. Fails with the report of the open (F6416 when no such file exists)
// or of a refused read (F6500).
Status open_data_file(const FileRef& data_file, DataFile& file);

// The shape of a data file: its rows and the values of its first row.
struct DataFileCounts {
  int32_t row_count = 0;     // non-blank lines after the comment header, not limited to 3000
  int32_t column_count = 0;  // values of the first data line, 0..kRowCapacity
};

// Counts the non-blank lines after the comment header and the values the
// first data line holds within its first 800 characters, at most
// kRowCapacity: the values up to the first one that is not valid, null
// values counted. The first data line is the first line after the header
// holding anything but blanks and tabs; with none, column_count is 0. A
// first line of more values writes the ALERT record to `console`. Elements
// 1..column_count of `row` receive the first line's values, the others keep
// theirs. Fails with the fatal report of the open or read that went wrong.
StatusOr<DataFileCounts> read_data_file(const FileRef& data_file, RowBuffer& row,
                                        OutputDestination& console);

// The report of a read that ended with `result` (not kDone): F6501 for the
// end of the file, otherwise the result's own condition.
IoFailure read_failure(const FileRef& data_file, const ReadResult& result);

}  // namespace lpplot

#endif  // LPPLOT_CORE_DATA_FILE_READER_H_
