#include "core/plot_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/file_ref.h"
#include "base/library_compat.h"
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

// The run's one opening of the data file: the one the run made already (a
// captured run's copy of standard input, or the file whose header named the
// columns), or else the file the request names.
StatusOr<DataFile> data_file_of(const PlotRequest& request, const RunContext& context) {
  if (context.data_copy != nullptr) return DataFile{request.data_file, context.data_copy};
  return open_data_file(locate_file(request.data_file, context.folder), context.platform);
}

// The destination of the run's output: standard output, or the output file,
// opened now. Whether the output is one of the inputs is asked of the open
// files, not of their names, so that no rename or link made in between can
// hide that they are one.
StatusOr<OutputDestination*> choose_destination(const PlotRequest& request,
                                                const RunContext& context, const DataFile& data) {
  Destinations& destinations = context.destinations;
  if (request.page.kind != PageKind::kFile) return &destinations.console;
  std::vector<FileIdentity> inputs{data.file->identity()};
  if (context.standard_input) inputs.push_back(*context.standard_input);
  return open_output_file(destinations, context.platform, request.output_file, context.folder,
                          OutputGuard{inputs, context.locked_folder});
}

// The steps after the extraction of a run that holds its values: the
// family, the destination, then the table or the plot.
Status write_held_values(const PlotRequest& request, const RunContext& context,
                         const DataFile& data, RunValuesPtr values) {
  if (request.curve_column != 0) values = find_curve_family(std::move(values)).values;
  const StatusOr<OutputDestination*> chosen = choose_destination(request, context, data);
  if (!chosen.ok()) return chosen.status();
  if (request.table_mode) return list_table(*values, *chosen.value());
  return render_plot(*values, request.page, *chosen.value());
}

Status stop_at_row_limit(Destinations& destinations) {
  if (Status s = write_free_format(destinations.console, "ERROR! Too many lines in data file!");
      !s.ok()) {
    return s;
  }
  if (Status s = destinations.console.write_stop_line(); !s.ok()) return s;
  return Status::Stopped();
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
Status write_passed_points(const PlotRequest& request, const RunContext& context,
                           const DataFile& data, int32_t curves, const Pass& pass,
                           std::optional<PlotScale> ranges) {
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
  const PageGeometry page = page_geometry(request.page);
  PointDrawing drawing(page, *ranges, curves);
  if (Status s = pass([&](float x, std::span<const float> ys) {
        drawing.place(x, ys);
        return Status::Ok();
      });
      !s.ok()) {
    return s;
  }
  return write_drawing(page, drawing.raster(), destination);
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
// first appearance, zero equal to negative zero; and their number (1 at
// least, as for held runs).
struct DistinctPositions {
  std::vector<int32_t> position;
  int32_t count = 1;
};

DistinctPositions distinct_positions(const std::vector<float>& values) {
  std::unordered_map<uint32_t, int32_t> seen;
  DistinctPositions distinct;
  distinct.position.resize(values.size());
  int32_t found = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    if (std::isnan(v)) {
      distinct.position[i] = ++found;
      continue;
    }
    const uint32_t pattern = v == 0.0f ? 0u : bit_cast<uint32_t>(v);
    const auto [it, added] = seen.try_emplace(pattern, found + 1);
    if (added) ++found;
    distinct.position[i] = it->second;
  }
  distinct.count = std::max(found, int32_t{1});
  return distinct;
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
  const DistinctPositions curve_of = distinct_positions(keys);
  keys = {};
  const int32_t key_count = curve_of.count;
  if (key_count <= 1 || key_count > kCurveCapacity) return family;
  const DistinctPositions point_of = distinct_positions(x);
  const int32_t x_count = point_of.count;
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
    const auto k = static_cast<std::size_t>(point_of.position[i] - 1);
    const auto c = static_cast<std::size_t>(curve_of.position[i] - 1);
    family.x[k] = x[i];
    family.y[k * key_count + c] = y[i * curves];
  }
  return family;
}

// The steps after the reading for more rows than a run holds: the rows are
// passed over again for each step, and only a family holds its values.
Status plot_many_rows(const PlotRequest& request, const RunContext& context, const DataFile& data,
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

// The line that says how many rows the table reading left out, when it
// left out any; empty otherwise.
std::string skipped_rows_note(const PassSummary& summary) {
  if (summary.skipped == 0) return {};
  return "lpplot: skipped " + std::to_string(summary.skipped) + " of " +
         std::to_string(summary.rows) + " rows (first: " + describe_fault(*summary.first_fault) +
         ")\n";
}

// The table reading: a first pass judges every row, counts the rows read,
// finds their ranges and keeps the values of as many as a run holds; when
// there are no more, that pass was the only one.
RunOutcome plot_table(const PlotRequest& request, const RunContext& context, const DataFile& data) {
  const UsedColumns used = used_columns(request);
  TableReader reader(data, *request.table, used.columns);
  ValueRanges ranges(used.curves);
  RunValuesPtr values = new_run_values();
  const std::size_t key_at = static_cast<std::size_t>(used.curves);
  int64_t count = 0;
  const auto curves = static_cast<std::size_t>(used.curves);
  // The ranges are needed only when the rows are more than the run holds:
  // then the held rows are added first, in their order, which gives what
  // adding every row as it came gives.
  const auto add = [&](float x, std::span<const float> ys) {
    ++count;
    if (count <= kPointCapacity) {
      const auto i = static_cast<int32_t>(count);
      values->x(i) = x;
      std::copy_n(ys.begin(), used.curves, values->point_y_values(i).begin());
      if (used.keyed) values->curve_key(i) = ys.data()[key_at];
      return Status::Ok();
    }
    if (count == kPointCapacity + 1) {
      for (int32_t i = 1; i <= kPointCapacity; ++i) {
        ranges.add(values->x(i), values->point_y_values(i).first(curves));
      }
    }
    ranges.add(x, ys);
    return Status::Ok();
  };
  if (Status s = each_point(reader, used, std::numeric_limits<int64_t>::max(), add); !s.ok()) {
    return {s, {}};
  }
  RunOutcome outcome{Status::Ok(), skipped_rows_note(reader.summary())};
  const int64_t limit =
      request.max_rows != 0 ? request.max_rows : std::numeric_limits<int32_t>::max();
  if (count > limit) {
    outcome.status = stop_at_row_limit(context.destinations);
  } else if (count <= kPointCapacity) {
    values->set_point_count(static_cast<int32_t>(count));
    values->set_curve_count(request.y_count);
    outcome.status = write_held_values(request, context, data, std::move(values));
  } else {
    values.reset();
    outcome.status = plot_many_rows(request, context, data, reader, count, ranges.ranges());
  }
  return outcome;
}

Status plot_classic(const PlotRequest& request, const RunContext& context, const DataFile& data) {
  Destinations& destinations = context.destinations;
  const StatusOr<DataFileCounts> counts = count_data_file(data, destinations.console);
  if (!counts.ok()) return counts.status();
  const int32_t limit = request.max_rows != 0 ? request.max_rows : kPointCapacity;
  if (counts.value().row_count > limit) return stop_at_row_limit(destinations);
  if (counts.value().row_count <= kPointCapacity) {
    // The rows a run holds are read straight into its values: the loop of
    // extract_columns is the row interface's without a call per row, which
    // is most of what reading a held run costs beside the numbers.
    StatusOr<RunValuesPtr> extracted = extract_columns(data, counts.value(), request);
    if (!extracted.ok()) return extracted.status();
    return write_held_values(request, context, data, std::move(extracted.value()));
  }
  ClassicRows rows(data, counts.value(), request);
  return plot_many_rows(request, context, data, rows, counts.value().row_count, std::nullopt);
}

}  // namespace

RunOutcome plot_driver(const PlotRequest& request, const RunContext& context) {
  const StatusOr<DataFile> data = data_file_of(request, context);
  if (!data.ok()) return {data.status(), {}};
  if (request.table) return plot_table(request, context, data.value());
  return {plot_classic(request, context, data.value()), {}};
}

}  // namespace lpplot
