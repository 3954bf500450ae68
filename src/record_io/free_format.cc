#include "record_io/free_format.h"

#include <string>

#include "record_io/number_format.h"

namespace lpplot {

namespace {

constexpr int kRecordColumns = 79;  // columns a record offers after its first position
constexpr int kRealField = 15;

}  // namespace

Status write_free_format(OutputDestination& destination, std::span<const float> values) {
  if (values.empty()) return Status::Ok();
  std::string record = " ";
  int columns_left = kRecordColumns;
  bool first = true;
  for (const float value : values) {
    // The first value of the statement stands right after the carriage-control
    // blank; every later one brings its separating blank, which opens the
    // record when the value no longer fits.
    const int needed = first ? kRealField : kRealField + 1;
    if (!first && needed >= columns_left) {
      if (Status s = write_record(destination, record); !s.ok()) return s;
      record.clear();
      columns_left = kRecordColumns + 1;
    }
    if (!first) record += ' ';
    const std::string text = format_free_real(value);
    record.append(static_cast<std::size_t>(kRealField) - text.size(), ' ');
    record += text;
    columns_left -= needed;
    first = false;
  }
  return write_record(destination, record);
}

Status write_free_format(OutputDestination& destination, std::string_view text) {
  std::string record = " ";
  record += text;
  return write_record(destination, record);
}

}  // namespace lpplot
