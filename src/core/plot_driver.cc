#include "core/plot_driver.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "base/file_ref.h"
#include "base/working_storage.h"
#include "core/column_extraction.h"
#include "core/curve_family.h"
#include "core/data_file_reader.h"
#include "core/table_listing.h"
#include "plot/render_plot.h"
#include "record_io/table_records.h"

namespace lpplot {

namespace {

struct FreeStorage {
  void operator()(WorkingStorage* storage) const { std::free(storage); }
};

}  // namespace

Status plot_driver(std::string& data_file, int32_t& y_count, int32_t& x_column,
                   std::array<int32_t, 10>& y_columns, int32_t& curve_column, int32_t& to_screen,
                   int32_t& swap_axes, int32_t& table_mode, std::string& output_file,
                   RunContext& context) {
  // One zeroed instance per run; the steps rely on the zero start.
  // calloc hands out a block this large as fresh pages that are zero
  // already, so the zero start costs no pass over the whole storage.
  const std::unique_ptr<WorkingStorage, FreeStorage> storage(
      static_cast<WorkingStorage*>(std::calloc(1, sizeof(WorkingStorage))));
  if (storage == nullptr) throw std::bad_alloc();
  WorkingStorage& w = *storage;
  Destinations& destinations = context.destinations;
  FileRef data = locate_file(data_file, context.folder);
  if (Status s = hold_unrepeatable_data_file(data); !s.ok()) return s;

  if (Status s = read_data_file(data, kRowCapacity, w.RowBuffer, w.RowCount, w.ColumnCount,
                                destinations.console);
      !s.ok()) {
    return s;
  }

  if (w.RowCount > kPointCapacity) {
    if (Status s = write_free_format(destinations.console, "ERROR! Too many lines in data file!");
        !s.ok()) {
      return s;
    }
    return stop_program(destinations);
  }

  if (Status s = extract_columns(data, w.RowCount, w.ColumnCount, kPointCapacity, kRowCapacity,
                                 kCurveCapacity, w.XValues, w.DataMatrix, curve_column, w.RowBuffer,
                                 x_column, y_columns, w.CurveKeys, y_count);
      !s.ok()) {
    return s;
  }

  w.CurveCount = 1;
  if (curve_column != 0) {
    detect_curve_family(kPointCapacity, w.XValues, w.CurveKeys, w.WorkValues, w.RowCount,
                        w.WorkIndex, w.CurveCount);
  }
  // A family of more than ten curves does not fit the curve slots: the run
  // goes on with the columns as extracted.
  if (w.CurveCount >= 2 && w.CurveCount <= kCurveCapacity) {
    reshape_curves(kPointCapacity, kCurveCapacity, w.RowCount, y_count, w.WorkValues, w.WorkIndex,
                   w.CurveKeys, w.CurveCount, w.XValues, w.DataMatrix);
  }

  OutputDestination* destination = &destinations.console;
  if (to_screen == 0) {
    if (Status s = open_output_file(destinations, output_file, context.in, context.folder,
                                    destination, data.path);
        !s.ok()) {
      return s;
    }
  }

  if (table_mode == 1) {
    return list_table(w.RowCount, y_count, w.XValues, w.DataMatrix, *destination);
  }
  return render_plot(kPointCapacity, kCurveCapacity, y_count, w.RowCount, w.XValues, w.DataMatrix,
                     w.WorkValues, to_screen, swap_axes, *destination);
}

}  // namespace lpplot
