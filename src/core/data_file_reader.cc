#include "core/data_file_reader.h"

namespace lpplot {

// Placeholder until the reader is built: an empty data set.
Status read_data_file(const FileRef&, int32_t, std::span<float>, int32_t& RowCount,
                      int32_t& ColumnCount, OutputDestination&) {
  RowCount = 0;
  ColumnCount = 0;
  return Status::Ok();
}

}  // namespace lpplot
