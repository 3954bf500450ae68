#include "core/plot_driver.h"

#include <memory>
#include <utility>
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

namespace {

// The run's one opening of the data file: the copy of standard input that a
// captured run holds, or else the file the request names.
StatusOr<DataFile> data_file_of(const PlotRequest& request, const RunContext& context) {
  if (context.data_copy != nullptr) return DataFile{request.data_file, context.data_copy};
  return open_data_file(locate_file(request.data_file, context.folder), context.platform);
}

}  // namespace

Status plot_driver(const PlotRequest& request, const RunContext& context) {
  Destinations& destinations = context.destinations;
  const StatusOr<DataFile> data = data_file_of(request, context);
  if (!data.ok()) return data.status();

  const StatusOr<DataFileCounts> counts = count_data_file(data.value(), destinations.console);
  if (!counts.ok()) return counts.status();

  if (counts.value().row_count > kPointCapacity) {
    if (Status s = write_free_format(destinations.console, "ERROR! Too many lines in data file!");
        !s.ok()) {
      return s;
    }
    if (Status s = destinations.console.write_stop_line(); !s.ok()) return s;
    return Status::Stopped();
  }

  StatusOr<RunValuesPtr> extracted = extract_columns(data.value(), counts.value(), request);
  if (!extracted.ok()) return extracted.status();
  RunValuesPtr values = std::move(extracted.value());
  if (request.curve_column != 0) values = find_curve_family(std::move(values)).values;

  OutputDestination* destination = &destinations.console;
  if (request.page.kind == PageKind::kFile) {
    // Asked of the open files, not of their names, so that no rename or link
    // made in between can hide that they are one.
    std::vector<FileIdentity> inputs{data.value().file->identity()};
    if (context.standard_input) inputs.push_back(*context.standard_input);
    const StatusOr<OutputDestination*> chosen =
        open_output_file(destinations, context.platform, request.output_file, context.folder,
                         OutputGuard{inputs, context.locked_folder});
    if (!chosen.ok()) return chosen.status();
    destination = chosen.value();
  }

  if (request.table_mode) return list_table(*values, *destination);
  return render_plot(*values, request.page, *destination);
}

}  // namespace lpplot
