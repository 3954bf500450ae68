#include "core/plot_driver.h"

#include <memory>
#include <new>
#include <vector>

#include "base/file_ref.h"
#include "base/run_values.h"
#include "base/status_or.h"
#include "core/column_extraction.h"
#include "core/curve_family.h"
#include "core/data_file_reader.h"
#include "core/table_listing.h"
#include "plot/render_plot.h"
#include "record_io/table_records.h"

namespace lpplot {

Status plot_driver(const PlotRequest& request, RunContext& context) {
  // One zeroed instance per run; the steps rely on the zero start. It comes
  // from operator new like every other allocation of the run, so a refusal
  // is the std::bad_alloc that the program's entry reports.
  const auto run_values = std::make_unique<RunValues>();
  RunValues& values = *run_values;
  RowBuffer row{};
  Destinations& destinations = context.destinations;
  FileRef data = locate_file(request.data_file, context.folder, context.platform);
  data.file = context.data_copy;
  if (Status s = hold_data_file(data); !s.ok()) return s;

  const StatusOr<DataFileCounts> counts = read_data_file(data, row, destinations.console);
  if (!counts.ok()) return counts.status();

  if (counts.value().row_count > kPointCapacity) {
    if (Status s = write_free_format(destinations.console, "ERROR! Too many lines in data file!");
        !s.ok()) {
      return s;
    }
    return stop_program(destinations);
  }

  if (Status s = extract_columns(data, counts.value(), request, row, values); !s.ok()) return s;
  if (request.curve_column != 0) find_curve_family(values);

  OutputDestination* destination = &destinations.console;
  if (request.page_kind == PageKind::kFile) {
    // Asked of the open files, not of their names, so that no rename or link
    // made in between can hide that they are one.
    std::vector<FileIdentity> inputs{data.file->identity()};
    if (context.standard_input) inputs.push_back(*context.standard_input);
    if (Status s = open_output_file(destinations, request.output_file, context.platform,
                                    context.folder, destination, inputs);
        !s.ok()) {
      return s;
    }
  }

  if (request.table_mode) return list_table(values, *destination);
  return render_plot(values, request.page_kind, request.swap_axes, *destination);
}

}  // namespace lpplot
