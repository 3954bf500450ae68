// Counting a data file: its rows and the number of values of its first row.
#ifndef LPPLOT_CORE_DATA_FILE_READER_H_
#define LPPLOT_CORE_DATA_FILE_READER_H_

#include <cstdint>
#include <span>

#include "record_io/file_ref.h"
#include "record_io/output_destination.h"
#include "record_io/status.h"

namespace lpplot {

// Sets `RowCount` to the number of non-blank lines after the comment header
// (not limited to 3000) and `ColumnCount` to the number of values the first
// data line holds within its first 800 characters, at most `capacity`; a
// first line of more than `capacity` values writes the ALERT record to
// `console`. `RowBuffer` must hold `capacity` elements; elements
// 1..ColumnCount receive the first line's values, the others keep theirs.
// Fails with the fatal report of the open or read that went wrong.
Status read_data_file(const FileRef& data_file, int32_t capacity, std::span<float> RowBuffer,
                      int32_t& RowCount, int32_t& ColumnCount, OutputDestination& console);

}  // namespace lpplot

#endif  // LPPLOT_CORE_DATA_FILE_READER_H_
