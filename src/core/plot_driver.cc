#include "core/plot_driver.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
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

struct FreeValues {
  void operator()(RunValues* values) const { std::free(values); }
};

// One zeroed instance per run; the steps rely on the zero start. calloc
// hands out a block this large as fresh pages that are zero already, so the
// zero start costs no pass over the 144 KB (operator new and the members'
// initializers would clear them once more, which is most of a short run). A
// refusal goes the way of operator new's: through the installed new
// handler, which may make room, else as the std::bad_alloc that the
// program's entry reports, as for every other allocation of the run.
std::unique_ptr<RunValues, FreeValues> zeroed_run_values() {
  // calloc creates the object: a RunValues is copied and destroyed
  // trivially, and all-zero bytes are the zero start of every member.
  static_assert(std::is_trivially_copyable_v<RunValues> &&
                std::is_trivially_destructible_v<RunValues>);
  void* block = nullptr;
  while ((block = std::calloc(1, sizeof(RunValues))) == nullptr) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
  return std::unique_ptr<RunValues, FreeValues>(static_cast<RunValues*>(block));
}

}  // namespace

Status plot_driver(const PlotRequest& request, RunContext& context) {
  const auto run_values = zeroed_run_values();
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
