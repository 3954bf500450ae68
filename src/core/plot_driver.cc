#include "core/plot_driver.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/file_ref.h"
#include "base/run_values.h"
#include "base/status_or.h"
#include "core/column_extraction.h"
#include "core/curve_family.h"
#include "core/data_file_reader.h"
#include "core/table_listing.h"
#include "core/table_reader.h"
#include "plot/point_drawing.h"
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

// Opens the output file when the run writes one: asked of the open files,
// not of their names, so that no rename or link made in between can hide
// that the output is the data.
StatusOr<OutputDestination*> choose_destination(const PlotRequest& request, RunContext& context,
                                                const FileRef& data) {
  Destinations& destinations = context.destinations;
  OutputDestination* destination = &destinations.console;
  if (request.page_kind == PageKind::kFile) {
    std::vector<FileIdentity> inputs{data.file->identity()};
    if (context.standard_input) inputs.push_back(*context.standard_input);
    if (Status s = open_output_file(destinations, request.output_file, context.platform,
                                    context.folder, destination, inputs);
        !s.ok()) {
      return s;
    }
  }
  return destination;
}

// The steps after the extraction of a run that holds its values: the
// family, the destination, then the table or the plot.
Status write_held_values(const PlotRequest& request, RunContext& context, const FileRef& data,
                         RunValues& values) {
  if (request.curve_column != 0) find_curve_family(values);
  const StatusOr<OutputDestination*> chosen = choose_destination(request, context, data);
  if (!chosen.ok()) return chosen.status();
  if (request.table_mode) return list_table(values, *chosen.value());
  return render_plot(values, request.page_kind, request.swap_axes, *chosen.value());
}

Status stop_at_row_limit(Destinations& destinations) {
  if (Status s = write_free_format(destinations.console, "ERROR! Too many lines in data file!");
      !s.ok()) {
    return s;
  }
  return stop_program(destinations);
}

// One pass over `count` rows of `rows` as points: `visit(x, ys)` for each,
// X being the row's position when the run takes it so.
template <typename Visit>
Status each_point(RowSource& rows, const UsedColumns& used, int64_t count, Visit&& visit) {
  if (Status s = rows.start_pass(); !s.ok()) return s;
  std::array<float, kCurveCapacity + 2> row{};
  const std::span<float> read_into = std::span<float>(row).first(used.columns.size());
  const std::span<const float> ys(row.data() + (used.x_from_column ? 1 : 0),
                                  static_cast<std::size_t>(used.curves));
  for (int64_t i = 1; i <= count; ++i) {
    const RowRead read = rows.next_row(read_into);
    if (read == RowRead::kFailed) return rows.failure();
    if (read == RowRead::kEnd) break;
    if (Status s = visit(used.x_from_column ? row[0] : static_cast<float>(i), ys); !s.ok()) {
      return s;
    }
  }
  return Status::Ok();
}

// Writes the table or the plot of points that the run does not hold:
// pass(visit) hands each point to visit(x, ys), as often as asked.
template <typename Pass>
Status write_passed_points(const PlotRequest& request, RunContext& context, const FileRef& data,
                           int32_t curves, const Pass& pass, std::optional<PlotScale> ranges) {
  if (!request.table_mode && !ranges) {
    ValueRanges found(curves);
    if (Status s = pass([&](float x, std::span<const float> ys) {
          found.add(x, ys);
          return Status::Ok();
        });
        !s.ok()) {
      return s;
    }
    ranges = found.ranges();
  }
  const StatusOr<OutputDestination*> chosen = choose_destination(request, context, data);
  if (!chosen.ok()) return chosen.status();
  OutputDestination& destination = *chosen.value();
  if (request.table_mode) {
    TableWriter table(curves, destination);
    if (Status s = pass([&](float x, std::span<const float> ys) { return table.add(x, ys); });
        !s.ok()) {
      return s;
    }
    return table.finish();
  }
  const PageGeometry page = page_geometry(request.page_kind);
  PointDrawing drawing(page, *ranges, request.swap_axes, curves);
  if (Status s = pass([&](float x, std::span<const float> ys) {
        drawing.place(x, ys);
        return Status::Ok();
      });
      !s.ok()) {
    return s;
  }
  return write_drawing(page, drawing.raster(), request.swap_axes, destination);
}

// A family of curves among more rows than a run holds: the rows are held
// (X, key and the Y values), and when their keys form a family of 2 to 10
// curves, the curves are made as for held runs. Empty when they form none.
struct HeldFamily {
  int32_t curves = 0;
  std::vector<float> x;  // the distinct X values
  std::vector<float> y;  // curve c at point k: y[(k - 1) * curves + c - 1]
};

// Each value's position (from 1) among the distinct values in order of
// first appearance, zero equal to negative zero; and their number.
int32_t distinct_positions(const std::vector<float>& values, std::vector<int32_t>& index) {
  std::unordered_map<uint32_t, int32_t> seen;
  index.resize(values.size());
  int32_t found = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    if (std::isnan(v)) {
      index[i] = ++found;
      continue;
    }
    const uint32_t pattern = v == 0.0f ? 0u : std::bit_cast<uint32_t>(v);
    const auto [it, added] = seen.try_emplace(pattern, found + 1);
    if (added) ++found;
    index[i] = it->second;
  }
  return std::max(found, int32_t{1});
}

StatusOr<HeldFamily> hold_family(RowSource& rows, const UsedColumns& used, int64_t count) {
  std::vector<float> x, keys, y;
  const auto curves = static_cast<std::size_t>(used.curves);
  if (Status s = each_point(rows, used, count,
                            [&](float px, std::span<const float> ys) {
                              x.push_back(px);
                              y.insert(y.end(), ys.begin(), ys.end());
                              keys.push_back(ys.data()[curves]);
                              return Status::Ok();
                            });
      !s.ok()) {
    return s;
  }
  HeldFamily family;
  std::vector<int32_t> curve_of;
  const int32_t key_count = distinct_positions(keys, curve_of);
  keys = {};
  if (key_count <= 1 || key_count > kCurveCapacity) return family;
  std::vector<int32_t> point_of;
  const int32_t x_count = distinct_positions(x, point_of);
  if (int64_t{x_count} * key_count != count) return family;
  family.curves = key_count;
  family.x.assign(static_cast<std::size_t>(x_count), 0.0f);
  family.y.assign(static_cast<std::size_t>(x_count) * key_count, 0.0f);
  // An entry no row addresses keeps what the rows held there: curve c at
  // point k is then row k's c-th Y column (0 past the Y columns).
  for (std::size_t k = 0; k < static_cast<std::size_t>(x_count); ++k) {
    for (std::size_t c = 0; c < std::min(curves, static_cast<std::size_t>(key_count)); ++c) {
      family.y[k * key_count + c] = y[k * curves + c];
    }
  }
  for (std::size_t i = 0; i < x.size(); ++i) {
    const auto k = static_cast<std::size_t>(point_of[i] - 1);
    const auto c = static_cast<std::size_t>(curve_of[i] - 1);
    family.x[k] = x[i];
    family.y[k * key_count + c] = y[i * curves];
  }
  return family;
}

// The steps after the reading for more rows than a run holds: the rows are
// passed over again for each step, and only a family holds its values.
Status plot_many_rows(const PlotRequest& request, RunContext& context, const FileRef& data,
                      RowSource& rows, int64_t count, std::optional<PlotScale> ranges) {
  const UsedColumns used = used_columns(request);
  if (request.curve_column != 0) {
    const StatusOr<HeldFamily> family = hold_family(rows, used, count);
    if (!family.ok()) return family.status();
    const HeldFamily& held = family.value();
    if (held.curves != 0) {
      const auto curves = static_cast<std::size_t>(held.curves);
      const auto pass = [&](auto&& visit) {
        for (std::size_t k = 0; k < held.x.size(); ++k) {
          const std::span<const float> ys(held.y.data() + k * curves, curves);
          if (Status s = visit(held.x[k], ys); !s.ok()) return s;
        }
        return Status::Ok();
      };
      return write_passed_points(request, context, data, held.curves, pass, std::nullopt);
    }
  }
  const auto pass = [&](auto&& visit) { return each_point(rows, used, count, visit); };
  return write_passed_points(request, context, data, used.curves, pass, ranges);
}

// The table reading: a first pass judges every row, counts the rows read,
// finds their ranges and keeps the values of as many as a run holds; when
// there are no more, that pass was the only one.
Status plot_table(const PlotRequest& request, RunContext& context, const FileRef& data) {
  const UsedColumns used = used_columns(request);
  TableReader reader(data, *request.table, used.columns);
  ValueRanges ranges(used.curves);
  const auto run_values = zeroed_run_values();
  RunValues& values = *run_values;
  const std::size_t key_at = static_cast<std::size_t>(used.curves);
  int64_t count = 0;
  if (Status s = each_point(reader, used, std::numeric_limits<int64_t>::max(),
                            [&](float x, std::span<const float> ys) {
                              ++count;
                              ranges.add(x, ys);
                              if (count <= kPointCapacity) {
                                const auto i = static_cast<int32_t>(count);
                                values.x(i) = x;
                                std::copy_n(ys.begin(), used.curves,
                                            values.point_y_values(i).begin());
                                if (used.keyed) values.curve_key(i) = ys.data()[key_at];
                              }
                              return Status::Ok();
                            });
      !s.ok()) {
    return s;
  }
  const PassSummary& summary = reader.summary();
  if (summary.skipped != 0) {
    context.closing_note = "lpplot: skipped " + std::to_string(summary.skipped) + " of " +
                           std::to_string(summary.rows) +
                           " rows (first: " + describe_fault(*summary.first_fault) + ")\n";
  }
  const int64_t limit =
      request.max_rows != 0 ? request.max_rows : std::numeric_limits<int32_t>::max();
  if (count > limit) return stop_at_row_limit(context.destinations);
  if (count <= kPointCapacity) {
    values.set_point_count(static_cast<int32_t>(count));
    values.set_curve_count(request.y_count);
    return write_held_values(request, context, data, values);
  }
  return plot_many_rows(request, context, data, reader, count, ranges.ranges());
}

}  // namespace

Status plot_driver(const PlotRequest& request, RunContext& context) {
  FileRef data = locate_file(request.data_file, context.folder, context.platform);
  data.file = context.data_copy;
  if (Status s = hold_data_file(data); !s.ok()) return s;
  if (request.table) return plot_table(request, context, data);

  RowBuffer row{};
  Destinations& destinations = context.destinations;
  const StatusOr<DataFileCounts> counts = read_data_file(data, row, destinations.console);
  if (!counts.ok()) return counts.status();
  const int32_t limit = request.max_rows != 0 ? request.max_rows : kPointCapacity;
  if (counts.value().row_count > limit) return stop_at_row_limit(destinations);
  if (counts.value().row_count <= kPointCapacity) {
    // The rows a run holds are read straight into its values: the loop of
    // extract_columns is the row interface's without a call per row, which
    // is most of what reading a held run costs beside the numbers.
    const auto run_values = zeroed_run_values();
    RunValues& values = *run_values;
    if (Status s = extract_columns(data, counts.value(), request, row, values); !s.ok()) return s;
    return write_held_values(request, context, data, values);
  }
  ClassicRows rows(data, counts.value(), request, row);
  return plot_many_rows(request, context, data, rows, counts.value().row_count, std::nullopt);
}

}  // namespace lpplot
