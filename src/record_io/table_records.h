// Free-format output statements: the values of one statement fill records
// of 79 columns after the carriage-control blank, 15 columns a real.
#ifndef LPPLOT_RECORD_IO_TABLE_RECORDS_H_
#define LPPLOT_RECORD_IO_TABLE_RECORDS_H_

#include <cstddef>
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

// The number of characters that the records of a statement of `count` reals
// take, each record followed by CR LF.
std::size_t free_format_length(std::size_t count);

// Writes the records of one statement of reals to `out`, each followed by
// CR LF, as a disk file receives them, and returns free_format_length of the
// count. `out` must have room for that many characters. write_records hands
// such records to any destination. (`out` is a sink: the caller's batch of
// records, which many points fill before one write.)
std::size_t put_free_format_records(std::span<const float> values, char* out);

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_TABLE_RECORDS_H_
