// Free-format output statements: the values of one statement fill records
// of 79 columns after the carriage-control blank, 15 columns a real.
#ifndef LPPLOT_RECORD_IO_FREE_FORMAT_H_
#define LPPLOT_RECORD_IO_FREE_FORMAT_H_

#include <span>
#include <string_view>

#include "record_io/output_destination.h"

namespace lpplot {

// One statement of reals: each right-aligned in 15 columns, separated by a
// blank, four to a record (records of 16, 32, 48 or 64 characters). Writes
// nothing for an empty list.
Status write_free_format(OutputDestination& destination, std::span<const float> values);

// One statement of a single text value: the record " " + text.
Status write_free_format(OutputDestination& destination, std::string_view text);

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_FREE_FORMAT_H_
