#include "core/plot_driver.h"

#include <algorithm>
#include <array>
#include <cctype>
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
#include "core/data_file_diagnosis.h"
#include "core/data_file_reader.h"
#include "core/legend.h"
#include "core/stored_rows.h"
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

// Where a value the reading could not take stands, after a reading that
// `status` ended; the reading of rows `width` values wide. Empty for every
// other end.
std::vector<std::string> unreadable_value_hints(const DataFile& data, const Status& status,
                                                int32_t width) {
  if (!status.fatal()) return {};
  switch (status.failure().number) {
    case kInvalidReal:
    case kRealOverflow:
    case kRepeatNotPositive:
    case kMultipleRepeat:
    case kInvalidNumber: break;
    default: return {};
  }
  const std::string text = data_file_text(data);
  const std::optional<ValueSpot> spot = find_unreadable_value(text, width);
  if (!spot) return {};
  std::vector<std::string> lines{joined("line ", std::to_string(spot->line), ", value ",
                                        std::to_string(spot->position), ": \"",
                                        quoted_excerpt(spot->text), "\"")};
  // Column titles above the numbers, unmarked.
  const bool has_letter = std::any_of(spot->text.begin(), spot->text.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
  });
  if (spot->line == line_after_comments(text) && has_letter) {
    lines.emplace_back("a header line starts with '#'; --header reads a header row");
  }
  return lines;
}

// The used columns that the first data line has no value for, which read as
// 0 in every row, and where that line's values stop when something that is
// no number ends them early.
std::vector<std::string> columns_beyond_hints(const DataFile& data, const PlotRequest& request,
                                              const DataFileCounts& counts) {
  if (counts.row_count == 0) return {};
  std::vector<int32_t> used;
  if (request.x_column != 0) used.push_back(request.x_column);
  for (int32_t k = 0; k < request.y_count; ++k) {
    used.push_back(request.y_columns[static_cast<std::size_t>(k)]);
  }
  if (request.curve_column != 0) used.push_back(request.curve_column);
  std::vector<int32_t> beyond;
  for (const int32_t column : used) {
    if (column > counts.column_count &&
        std::find(beyond.begin(), beyond.end(), column) == beyond.end()) {
      beyond.push_back(column);
    }
  }
  if (beyond.empty()) return {};
  const std::string text = data_file_text(data);
  const std::optional<NumberedLine> first = first_data_line(text);
  if (!first) return {};
  const std::string line = std::to_string(first->number);
  std::vector<std::string> lines;
  lines.reserve(beyond.size() + 1);
  for (const int32_t column : beyond) {
    lines.push_back(joined("column ", std::to_string(column), " is beyond the ",
                           std::to_string(counts.column_count),
                           " values of the first data line (line ", line, "); it reads as 0"));
  }
  // Only the first 800 characters of the line are read for its values.
  const std::string_view probed =
      first->content.substr(0, std::min<std::size_t>(first->content.size(), 800));
  if (const std::optional<std::string> stop = first_unreadable_value(probed)) {
    lines.push_back(
        joined("the values of line ", line, " stop at \"", quoted_excerpt(*stop), "\""));
  }
  return lines;
}

// The number of distinct values of `values`, as their type compares them.
template <typename Value>
std::size_t distinct_count(std::vector<Value> values) {
  std::sort(values.begin(), values.end());
  return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

// X values that the data tell apart but 4-byte reals do not (epoch seconds,
// say): the X of every row read, as doubles read again from the text,
// against the X the reading stored.
std::optional<std::string> merged_x_hint(const DataFile& data, const PlotRequest& request,
                                         const DataFileCounts& counts, const RunValues& values) {
  const int32_t n = values.point_count();
  if (request.x_column == 0 || request.x_column > counts.column_count || n < 2) {
    return std::nullopt;
  }
  const std::vector<double> wide = column_values_as_doubles(
      data_file_text(data), counts.column_count, counts.row_count, request.x_column);
  if (wide.size() != static_cast<std::size_t>(n)) return std::nullopt;
  std::vector<float> stored(values.x_values().begin(), values.x_values().begin() + n);
  // Each value read again must round to the one stored; where one does not,
  // the second reading went its own way, and no hint beats a wrong one.
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (static_cast<float>(wide[i]) != stored[i]) return std::nullopt;
  }
  const std::size_t distinct = distinct_count(wide);
  const std::size_t as_reals = distinct_count(std::move(stored));
  if (distinct == as_reals) return std::nullopt;
  return joined("X has ", std::to_string(distinct), " distinct values but only ",
                std::to_string(as_reals), " as 4-byte reals; the plot cannot tell them apart");
}

// Why the rows of a key column formed no family, when they did not: the
// family step found `family_keys` curves (CurveFamily::key_count) among
// `points` points whose keys take `distinct_keys` values.
std::optional<std::string> no_family_hint(int32_t curve_column, int64_t points, int32_t family_keys,
                                          int32_t distinct_keys) {
  if (points == 0 || (family_keys >= 2 && family_keys <= kCurveCapacity)) return std::nullopt;
  std::string reason = "not every key has the same X values";
  if (family_keys > kCurveCapacity) {
    reason = "more than 10 keys";
  } else if (distinct_keys <= 1) {
    reason = "a single key";
  }
  return joined("column ", std::to_string(curve_column), " is not a family: ", reason,
                "; drawn as one curve");
}

// An output name that names one of the standard streams' devices, where the
// user may well have meant a file: any spelling but the bare device name in
// capitals.
std::optional<std::string> device_name_hint(const Platform& platform, std::string_view name) {
  std::string_view where;
  switch (platform.output_device(name).device) {
    case OutputDevice::kConsole: where = "standard output"; break;
    case OutputDevice::kError: where = "standard error"; break;
    case OutputDevice::kNull: where = "discarded"; break;
    default: return std::nullopt;
  }
  const std::string device = device_stem(name);
  if (device == name) return std::nullopt;
  const std::string shown = shown_word(name);
  return joined("\"", shown, "\" is the ", shown_word(device), " device (", where, "); ./", shown,
                " names a file");
}

// What the steps after the reading share: the request, the run around it
// and the data file; the header's names for the legend (column 1 first,
// empty without a header); and the run's hints, a sink, since the lines
// found so far stay however the steps end, so a run that fails still says
// why.
struct RunSteps {
  const PlotRequest& request;
  const RunContext& context;
  const DataFile& data;
  Hints& hints;
  std::vector<std::string> column_names;
};

// The legend's records after the page or table on `destination`, when the
// request asks for them; `family_keys` are the keys of the family's curves,
// curve 1 first, empty when the rows form none.
Status write_legend(const RunSteps& steps, std::span<const float> family_keys,
                    OutputDestination& destination) {
  if (steps.request.legend != LegendChoice::kWritten) return Status::Ok();
  for (const std::string& record : legend_records(steps.request, family_keys, steps.column_names)) {
    if (Status s = destination.write_record(record); !s.ok()) return s;
  }
  return Status::Ok();
}

// The destination of the run's output: standard output, or the output file,
// opened now. Whether the output is one of the inputs is asked of the open
// files, not of their names, so that no rename or link made in between can
// hide that they are one.
StatusOr<OutputDestination*> choose_destination(const RunSteps& steps) {
  const PlotRequest& request = steps.request;
  const RunContext& context = steps.context;
  Destinations& destinations = context.destinations;
  if (request.page.kind != PageKind::kFile) return &destinations.console;
  std::vector<FileIdentity> inputs{steps.data.file->identity()};
  if (context.standard_input) inputs.push_back(*context.standard_input);
  StatusOr<OutputDestination*> chosen =
      open_output_file(destinations, context.platform, request.output_file, context.folder,
                       OutputGuard{inputs, context.locked_folder});
  if (chosen.ok() && steps.hints.enabled()) {
    if (auto line = device_name_hint(context.platform, context.destinations.output_name)) {
      steps.hints.add(HintKind::kDeviceName, *line);
    }
  }
  return chosen;
}

// The run's values after the family step, and the keys of the family's
// curves, curve 1 first (empty when the rows form none).
struct PreparedValues {
  RunValuesPtr values;
  std::vector<float> family_keys;
};

// Finds the family of curves when a curve column is named. The keys are
// summed up before the family numbers them, for the legend and the hints
// alone.
PreparedValues prepare_curves(const RunSteps& steps, RunValuesPtr values) {
  const PlotRequest& request = steps.request;
  if (request.curve_column == 0) return {std::move(values), {}};
  const bool told = request.legend == LegendChoice::kWritten || steps.hints.enabled();
  const CurveKeySummary keys = told ? summarize_curve_keys(*values) : CurveKeySummary{};
  // Without hints nothing tells a family of more than 10 keys from rows
  // that form none, so the keys are counted only as far as the page needs.
  CurveFamily family = find_curve_family(
      std::move(values), steps.hints.enabled() ? KeyCounting::kExact : KeyCounting::kUpToCapacity);
  if (steps.hints.enabled()) {
    if (auto line = no_family_hint(request.curve_column, family.values->point_count(),
                                   family.key_count, keys.key_count)) {
      steps.hints.add(HintKind::kNoFamily, *line);
    }
  }
  PreparedValues prepared{std::move(family.values), {}};
  if (family.key_count >= 2 && family.key_count <= kCurveCapacity) {
    prepared.family_keys = keys.first_keys;
  }
  return prepared;
}

// The steps after the extraction of a run that holds its values: the
// family, the destination, then the table or the plot, and the legend. A
// table without records has no legend either: an old output file stays as
// it was.
Status write_held_values(const RunSteps& steps, RunValuesPtr values) {
  const PreparedValues prepared = prepare_curves(steps, std::move(values));
  const StatusOr<OutputDestination*> chosen = choose_destination(steps);
  if (!chosen.ok()) return chosen.status();
  OutputDestination& destination = *chosen.value();
  const RunValues& held = *prepared.values;
  if (steps.request.table_mode) {
    if (Status s = list_table(held, destination); !s.ok()) return s;
    if (held.point_count() == 0) return Status::Ok();
  } else if (Status s = render_plot(held, steps.request.page, destination); !s.ok()) {
    return s;
  }
  return write_legend(steps, prepared.family_keys, destination);
}

Status stop_at_row_limit(const RunSteps& steps, int64_t rows) {
  steps.hints.add(HintKind::kRowLimit,
                  joined("the data file has ", std::to_string(rows),
                         " rows; --max-rows=", std::to_string(rows), " reads them all"));
  Destinations& destinations = steps.context.destinations;
  if (Status s = write_free_format(destinations.console, "ERROR! Too many lines in data file!");
      !s.ok()) {
    return s;
  }
  if (Status s = destinations.console.write_stop_line(); !s.ok()) return s;
  return Status::Stopped();
}

// One pass over `count` rows of `rows` as points: `visit(x, ys)` for each,
// X being the row's position when the run takes it so. The rows are asked
// for some at a time; each is visited before a failure to read a later one
// is reported, and after the rows of a batch are visited,
// `after_batch(values, first)` is given the batch's values as they were
// read, `first` being the number of its first row.
template <typename Visit, typename AfterBatch>
Status each_point(RowSource& rows, const UsedColumns& used, int64_t count, Visit&& visit,
                  AfterBatch&& after_batch) {
  if (Status s = rows.start_pass(); !s.ok()) return s;
  constexpr std::size_t kBatch = 64;
  const std::size_t width = used.columns.size();
  std::array<float, kBatch*(kCurveCapacity + 2)> batch{};
  const std::size_t y_at = used.x_from_column ? 1 : 0;
  const auto curves = static_cast<std::size_t>(used.curves);
  for (int64_t i = 1; i <= count;) {
    const auto wanted = static_cast<std::size_t>(std::min<int64_t>(kBatch, count - i + 1));
    const RowsRead read = rows.next_rows(std::span<float>(batch).first(wanted * width), width);
    const int64_t first = i;
    for (std::size_t r = 0; r < read.rows; ++r, ++i) {
      const float* const row = batch.data() + r * width;
      // The key, when there is one, follows the Y values: visit may read it.
      const std::span<const float> ys(row + y_at, curves);
      if (Status s = visit(used.x_from_column ? row[0] : static_cast<float>(i), ys); !s.ok()) {
        return s;
      }
    }
    after_batch(std::span<const float>(batch).first(read.rows * width), first);
    if (read.last == RowRead::kFailed) return rows.failure();
    if (read.last == RowRead::kEnd) break;
  }
  return Status::Ok();
}

template <typename Visit>
Status each_point(RowSource& rows, const UsedColumns& used, int64_t count, Visit&& visit) {
  return each_point(rows, used, count, visit, [](std::span<const float>, int64_t) {});
}

// Writes the table or the plot of points that the run does not hold, then
// the legend: pass(visit) hands each point to visit(x, ys), as often as
// asked; `family_keys` are the keys of the family's curves, if any.
template <typename Pass>
Status write_passed_points(const RunSteps& steps, int32_t curves, const Pass& pass,
                           std::optional<PlotScale> ranges, std::span<const float> family_keys) {
  const PlotRequest& request = steps.request;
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
  const StatusOr<OutputDestination*> chosen = choose_destination(steps);
  if (!chosen.ok()) return chosen.status();
  OutputDestination& destination = *chosen.value();
  if (request.table_mode) {
    TableWriter table(curves, destination);
    if (Status s = pass([&](float x, std::span<const float> ys) { return table.add(x, ys); });
        !s.ok()) {
      return s;
    }
    if (Status s = table.finish(); !s.ok()) return s;
    return write_legend(steps, family_keys, destination);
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
  if (Status s = write_drawing(page, drawing.raster(), destination); !s.ok()) return s;
  return write_legend(steps, family_keys, destination);
}

// A family of curves among more rows than a run holds: the rows are held
// (X, key and the Y values), and when their keys form a family of 2 to 10
// curves, the curves are made as for held runs. Empty when they form none.
struct HeldFamily {
  int32_t curves = 0;
  std::vector<float> x;  // the distinct X values
  std::vector<float> y;  // curve c at point k: y[(k - 1) * curves + c - 1]
  // What a held run's family step would say of the rows: the distinct keys,
  // the first kCurveCapacity of them in order of first appearance, and the
  // curves they form (CurveFamily::key_count: 1 when they form none).
  int32_t distinct_keys = 1;
  std::vector<float> keys;
  int32_t family_keys = 1;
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
  const int32_t key_count = curve_of.count;
  family.distinct_keys = key_count;
  for (std::size_t i = 0; i < keys.size() && family.keys.size() < kCurveCapacity; ++i) {
    if (static_cast<std::size_t>(curve_of.position[i]) > family.keys.size()) {
      family.keys.push_back(keys[i]);
    }
  }
  keys = {};
  if (key_count <= 1) return family;
  const DistinctPositions point_of = distinct_positions(x);
  const int32_t x_count = point_of.count;
  if (int64_t{x_count} * key_count != count) return family;
  family.family_keys = key_count;
  if (key_count > kCurveCapacity) return family;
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
Status plot_many_rows(const RunSteps& steps, RowSource& rows, int64_t count,
                      std::optional<PlotScale> ranges) {
  const PlotRequest& request = steps.request;
  const UsedColumns used = used_columns(request);
  if (request.curve_column != 0) {
    const StatusOr<HeldFamily> family = hold_family(rows, used, count);
    if (!family.ok()) return family.status();
    const HeldFamily& held = family.value();
    if (steps.hints.enabled()) {
      if (auto line =
              no_family_hint(request.curve_column, count, held.family_keys, held.distinct_keys)) {
        steps.hints.add(HintKind::kNoFamily, *line);
      }
    }
    if (held.curves != 0) {
      const auto curves = static_cast<std::size_t>(held.curves);
      const auto pass = [&](auto&& visit) {
        for (std::size_t k = 0; k < held.x.size(); ++k) {
          const std::span<const float> ys(held.y.data() + k * curves, curves);
          if (Status s = visit(held.x[k], ys); !s.ok()) return s;
        }
        return Status::Ok();
      };
      return write_passed_points(steps, held.curves, pass, std::nullopt, held.keys);
    }
  }
  const auto pass = [&](auto&& visit) { return each_point(rows, used, count, visit); };
  return write_passed_points(steps, used.curves, pass, ranges, {});
}

// The line that says how many rows the table reading left out, when it
// left out any; empty otherwise.
std::string skipped_rows_note(const PassSummary& summary) {
  if (summary.skipped == 0) return {};
  return "lpplot: skipped " + std::to_string(summary.skipped) + " of " +
         std::to_string(summary.rows) + " rows (first: " + describe_fault(*summary.first_fault) +
         ")\n";
}

// What the table reading's first pass keeps of its rows: the values of as
// many as a run holds; beyond them, the ranges of all of them, and the used
// values of every row stored for the passes that follow, so that those
// read them back instead of the text.
struct FirstTablePass {
  FirstTablePass(const UsedColumns& used_columns, Platform& platform)
      : used(used_columns),
        curves(static_cast<std::size_t>(used_columns.curves)),
        width(used_columns.columns.size()),
        ranges(used_columns.curves),
        stored(platform, static_cast<int32_t>(width)) {}

  // Row `count` + 1 of the pass. The ranges are needed only when the rows
  // are more than the run holds: then the held rows are added first, in
  // their order, which gives what adding every row as it came gives.
  void add(float x, std::span<const float> ys) {
    ++count;
    if (count <= kPointCapacity) {
      const auto i = static_cast<int32_t>(count);
      values->x(i) = x;
      std::copy_n(ys.begin(), used.curves, values->point_y_values(i).begin());
      if (used.keyed) values->curve_key(i) = ys.data()[curves];
      return;
    }
    if (count == kPointCapacity + 1) add_held_rows();
    ranges.add(x, ys);
  }

  // A batch of rows as the reader gave them, `first` the number of its
  // first: the rows a run holds one by one, the rest with their ranges
  // found over the batch; then those are stored.
  void add_batch(std::span<const float> batch, int64_t first) {
    const std::size_t rows = batch.size() / width;
    const std::size_t y_at = used.x_from_column ? 1 : 0;
    std::size_t r = 0;
    for (; r < rows && count <= kPointCapacity; ++r) {
      const float* const row = batch.data() + r * width;
      const float x =
          used.x_from_column ? row[0] : static_cast<float>(first + static_cast<int64_t>(r));
      add(x, std::span<const float>(row + y_at, curves));
    }
    if (r != rows) {
      ranges.add_rows(batch.subspan(r * width), width, used.x_from_column,
                      first + static_cast<int64_t>(r));
      count += static_cast<int64_t>(rows - r);
    }
    store_beyond_held(batch, first);
  }

  // After each batch of rows: those after the ones a run holds are stored
  // as the reader gave them.
  void store_beyond_held(std::span<const float> batch, int64_t first) {
    if (count <= kPointCapacity) return;
    const int64_t skipped = std::max<int64_t>(kPointCapacity + 1 - first, 0);
    stored.add_rows(batch.subspan(static_cast<std::size_t>(skipped) * width));
  }

  // The held rows' ranges, and their values stored as the reader gave them:
  // X when a column holds it, the Y values, the key.
  void add_held_rows() {
    std::array<float, kCurveCapacity + 2> row{};
    for (int32_t i = 1; i <= kPointCapacity; ++i) {
      const std::span<const float> ys = values->point_y_values(i).first(curves);
      ranges.add(values->x(i), ys);
      std::size_t n = 0;
      if (used.x_from_column) row[n++] = values->x(i);
      for (std::size_t k = 0; k < curves; ++k) row[n++] = ys[k];
      if (used.keyed) row[n++] = values->curve_key(i);
      stored.add(std::span<const float>(row).first(n));
    }
  }

  const UsedColumns& used;
  std::size_t curves;
  std::size_t width;
  RunValuesPtr values = new_run_values();
  ValueRanges ranges;
  StoredRows stored;
  int64_t count = 0;
};

// The table reading: a first pass judges every row, counts the rows read,
// finds their ranges and keeps the values of as many as a run holds; when
// there are no more, that pass was the only one. Beyond that, the used
// values of every row are stored as they come, so the passes that follow
// read them back instead of the text; should storing fail, those passes
// read the text again, which gives the same rows. The table reading writes
// its own line where a row fails, so it gives no hint of its own about the
// values. (`steps` is taken by value: the header's names join it.)
RunOutcome plot_table(RunSteps steps) {
  const PlotRequest& request = steps.request;
  const UsedColumns used = used_columns(request);
  TableReader reader(steps.data, *request.table, used.columns);
  FirstTablePass pass(used, steps.context.platform);
  if (Status s = each_point(
          reader, used, std::numeric_limits<int64_t>::max(),
          [](float, std::span<const float>) { return Status::Ok(); },
          [&pass](std::span<const float> batch, int64_t first) { pass.add_batch(batch, first); });
      !s.ok()) {
    return {s, {}, Hints()};
  }
  const int64_t count = pass.count;
  RunOutcome outcome{Status::Ok(), skipped_rows_note(reader.summary()), Hints()};
  const int64_t limit =
      request.max_rows != 0 ? request.max_rows : std::numeric_limits<int32_t>::max();
  if (count > limit) {
    outcome.status = stop_at_row_limit(steps, count);
    return outcome;
  }
  if (request.legend == LegendChoice::kWritten && reader.has_header()) {
    StatusOr<std::vector<std::string>> names = reader.first_record_fields();
    if (!names.ok()) {
      outcome.status = names.status();
      return outcome;
    }
    steps.column_names = std::move(names.value());
  }
  if (count <= kPointCapacity) {
    pass.values->set_point_count(static_cast<int32_t>(count));
    pass.values->set_curve_count(request.y_count);
    outcome.status = write_held_values(steps, std::move(pass.values));
  } else {
    pass.values.reset();
    pass.stored.finish();
    RowSource* rows = &reader;
    if (pass.stored.stored()) rows = &pass.stored;
    outcome.status = plot_many_rows(steps, *rows, count, pass.ranges.ranges());
  }
  return outcome;
}

// The hints on where a value the classic reading could not take stands,
// after a step that `status` ended; the reading of rows `width` values wide.
void add_unreadable_value_hints(const RunSteps& steps, const Status& status, int32_t width) {
  if (!steps.hints.enabled()) return;
  for (std::string& line : unreadable_value_hints(steps.data, status, width)) {
    steps.hints.add(HintKind::kUnreadableValue, std::move(line));
  }
}

// The classic reading: the rows counted, the row limit, then the values
// held or, for more rows than a run holds, passed over again.
Status plot_classic(const RunSteps& steps) {
  const PlotRequest& request = steps.request;
  const DataFile& data = steps.data;
  const StatusOr<DataFileCounts> counts = count_data_file(data, steps.context.destinations.console);
  if (!counts.ok()) {
    add_unreadable_value_hints(steps, counts.status(), 1);
    return counts.status();
  }
  if (steps.hints.enabled()) {
    for (std::string& line : columns_beyond_hints(data, request, counts.value())) {
      steps.hints.add(HintKind::kColumnBeyondFirstLine, std::move(line));
    }
  }
  const RowCount row_count = counts.value().row_count;
  const int32_t limit = request.max_rows != 0 ? request.max_rows : kPointCapacity;
  if (row_count > limit) return stop_at_row_limit(steps, row_count);
  const int32_t width = counts.value().column_count;
  if (row_count <= kPointCapacity) {
    // The rows a run holds are read straight into its values: the loop of
    // extract_columns is the row interface's without a call per row, which
    // is most of what reading a held run costs beside the numbers.
    StatusOr<RunValuesPtr> extracted = extract_columns(data, counts.value(), request);
    if (!extracted.ok()) {
      add_unreadable_value_hints(steps, extracted.status(), width);
      return extracted.status();
    }
    if (steps.hints.enabled()) {
      if (auto line = merged_x_hint(data, request, counts.value(), *extracted.value())) {
        steps.hints.add(HintKind::kXValuesMerged, *line);
      }
    }
    return write_held_values(steps, std::move(extracted.value()));
  }
  ClassicRows rows(data, counts.value(), request);
  Status status = plot_many_rows(steps, rows, row_count, std::nullopt);
  add_unreadable_value_hints(steps, status, width);
  return status;
}

}  // namespace

RunOutcome plot_driver(const PlotRequest& request, const RunContext& context) {
  RunOutcome outcome{Status::Ok(), {}, Hints(context.hints)};
  const StatusOr<DataFile> data = data_file_of(request, context);
  if (!data.ok()) {
    outcome.status = data.status();
    return outcome;
  }
  RunSteps steps{request, context, data.value(), outcome.hints, {}};
  if (request.table) {
    RunOutcome table = plot_table(std::move(steps));
    outcome.status = std::move(table.status);
    outcome.closing_note = std::move(table.closing_note);
  } else {
    outcome.status = plot_classic(steps);
  }
  return outcome;
}

}  // namespace lpplot
