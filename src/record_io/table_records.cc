#include "record_io/table_records.h"

#include <cstring>
#include <string>

#include "record_io/number_format.h"

namespace lpplot {

namespace {

constexpr int kRecordColumns = 79;  // columns a record offers after its first position
constexpr int kRealField = static_cast<int>(kFreeRealWidth);
constexpr std::size_t kLineEnd = 2;

// How many reals a record takes under the rule of put_free_format_records:
// the first needs 15 columns, each further one 16, and one that needs as many
// columns as are left, or more, goes to the next record.
constexpr std::size_t kRealsPerRecord = [] {
  int columns_left = kRecordColumns - kRealField;
  std::size_t reals = 1;
  while (kRealField + 1 < columns_left) {
    columns_left -= kRealField + 1;
    ++reals;
  }
  return reals;
}();

}  // namespace

std::size_t free_format_length(std::size_t count) {
  // Every real takes its field and one blank before it: the carriage-control
  // blank for the first of a record, the separating blank for the others.
  const std::size_t records = (count + kRealsPerRecord - 1) / kRealsPerRecord;
  return count * (1 + kFreeRealWidth) + records * kLineEnd;
}

namespace {

// The blank before value i of a statement: the carriage-control blank of the
// first value; for every later one its separating blank, which opens the next
// record after every kRealsPerRecord values.
char* put_blank_before(char* out, std::size_t i) {
  if (i != 0 && i % kRealsPerRecord == 0) {
    *out++ = '\r';
    *out++ = '\n';
  }
  *out++ = ' ';
  return out;
}

}  // namespace

std::size_t put_free_format_records(std::span<const float> values, char* out) {
  if (values.empty()) return 0;
  char* const start = out;
  // Every field but the last is followed by more of the records, which
  // overwrite what it spills.
  const std::size_t last = values.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    out = put_blank_before(out, i);
    put_free_real_field_spilling(values[i], out);
    out += kRealField;
  }
  out = put_blank_before(out, last);
  // The last field has only the line end after it: it spills into a
  // scratch field and is copied from there.
  char field[kFreeRealWidth + kFreeRealSpill];
  put_free_real_field_spilling(values[last], field);
  std::memcpy(out, field, kFreeRealWidth);
  out += kRealField;
  *out++ = '\r';
  *out++ = '\n';
  return static_cast<std::size_t>(out - start);
}

Status write_free_format(OutputDestination& destination, std::span<const float> values) {
  if (values.empty()) return Status::Ok();
  std::string records(free_format_length(values.size()), ' ');
  put_free_format_records(values, records.data());
  return destination.write_records(records);
}

Status write_free_format(OutputDestination& destination, std::string_view text) {
  std::string record = " ";
  record += text;
  return destination.write_record(record);
}

}  // namespace lpplot
