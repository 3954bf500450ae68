#include "core/plot_driver.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_ref.h"
#include "base/run_values.h"
#include "base/status_or.h"
#include "core/column_extraction.h"
#include "core/curve_family.h"
#include "core/data_file_diagnosis.h"
#include "core/data_file_reader.h"
#include "core/legend.h"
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

// Why the rows of a key column formed no family, when they did not:
// `family` is what the family step made of them, `keys` their keys before.
std::optional<std::string> no_family_hint(const PlotRequest& request, const CurveFamily& family,
                                          const CurveKeySummary& keys) {
  if (family.values->point_count() == 0) return std::nullopt;
  if (family.key_count >= 2 && family.key_count <= kCurveCapacity) return std::nullopt;
  std::string reason = "not every key has the same X values";
  if (family.key_count > kCurveCapacity) {
    reason = "more than 10 keys";
  } else if (keys.key_count <= 1) {
    reason = "a single key";
  }
  return joined("column ", std::to_string(request.curve_column), " is not a family: ", reason,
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

// The legend's records after the page or table on `destination`. The
// classic reading has no header, so every column goes by its number.
Status write_legend(const PlotRequest& request, std::span<const float> family_keys,
                    OutputDestination& destination) {
  for (const std::string& record : legend_records(request, family_keys, {})) {
    if (Status s = destination.write_record(record); !s.ok()) return s;
  }
  return Status::Ok();
}

// The run's values after the family step, and the keys of the family's
// curves, curve 1 first (empty when the rows form none).
struct PreparedValues {
  RunValuesPtr values;
  std::vector<float> family_keys;
};

// Finds the family of curves when a curve column is named. The keys are
// summed up before the family numbers them, for the legend and the hints
// alone. `hints` is a sink: a line why the rows form no family.
PreparedValues prepare_curves(const PlotRequest& request, RunValuesPtr values, Hints& hints) {
  if (request.curve_column == 0) return {std::move(values), {}};
  const bool told = request.legend == LegendChoice::kWritten || hints.enabled();
  const CurveKeySummary keys = told ? summarize_curve_keys(*values) : CurveKeySummary{};
  CurveFamily family = find_curve_family(std::move(values));
  if (hints.enabled()) {
    if (auto line = no_family_hint(request, family, keys)) hints.add(HintKind::kNoFamily, *line);
  }
  PreparedValues prepared{std::move(family.values), {}};
  if (family.key_count >= 2 && family.key_count <= kCurveCapacity) {
    prepared.family_keys = keys.first_keys;
  }
  return prepared;
}

// The destination of the page or table: the console, or for the file page
// the output file, opened now.
StatusOr<OutputDestination*> choose_destination(const PlotRequest& request,
                                                const RunContext& context, const DataFile& data) {
  if (request.page.kind != PageKind::kFile) return &context.destinations.console;
  // Asked of the open files, not of their names, so that no rename or link
  // made in between can hide that they are one.
  std::vector<FileIdentity> inputs{data.file->identity()};
  if (context.standard_input) inputs.push_back(*context.standard_input);
  return open_output_file(context.destinations, context.platform, request.output_file,
                          context.folder, OutputGuard{inputs, context.locked_folder});
}

// The page or the table, then the legend when the request asks for one. A
// table without records has no legend either: an old output file stays as
// it was.
Status write_output(const PlotRequest& request, const PreparedValues& prepared,
                    OutputDestination& destination) {
  const RunValues& values = *prepared.values;
  if (request.table_mode) {
    if (Status s = list_table(values, destination); !s.ok()) return s;
    if (values.point_count() == 0) return Status::Ok();
  } else if (Status s = render_plot(values, request.page, destination); !s.ok()) {
    return s;
  }
  if (request.legend != LegendChoice::kWritten) return Status::Ok();
  return write_legend(request, prepared.family_keys, destination);
}

// The steps of plot_driver. `hints` is a sink: the lines found so far stay
// whatever step ends the run, so a run that fails still says why.
Status run_steps(const PlotRequest& request, const RunContext& context, Hints& hints) {
  Destinations& destinations = context.destinations;
  const StatusOr<DataFile> data = data_file_of(request, context);
  if (!data.ok()) return data.status();

  const StatusOr<DataFileCounts> counts = count_data_file(data.value(), destinations.console);
  if (!counts.ok()) {
    if (hints.enabled()) {
      for (std::string& line : unreadable_value_hints(data.value(), counts.status(), 1)) {
        hints.add(HintKind::kUnreadableValue, std::move(line));
      }
    }
    return counts.status();
  }
  if (hints.enabled()) {
    for (std::string& line : columns_beyond_hints(data.value(), request, counts.value())) {
      hints.add(HintKind::kColumnBeyondFirstLine, std::move(line));
    }
  }

  const RowCount row_count = counts.value().row_count;
  if (row_count > kPointCapacity) {
    hints.add(HintKind::kRowLimit,
              joined("the data file has ", std::to_string(row_count),
                     " rows; --max-rows=", std::to_string(row_count), " reads them all"));
    if (Status s = write_free_format(destinations.console, "ERROR! Too many lines in data file!");
        !s.ok()) {
      return s;
    }
    if (Status s = destinations.console.write_stop_line(); !s.ok()) return s;
    return Status::Stopped();
  }

  StatusOr<RunValuesPtr> extracted = extract_columns(data.value(), counts.value(), request);
  if (!extracted.ok()) {
    if (hints.enabled()) {
      for (std::string& line :
           unreadable_value_hints(data.value(), extracted.status(), counts.value().column_count)) {
        hints.add(HintKind::kUnreadableValue, std::move(line));
      }
    }
    return extracted.status();
  }
  if (hints.enabled()) {
    if (auto line = merged_x_hint(data.value(), request, counts.value(), *extracted.value())) {
      hints.add(HintKind::kXValuesMerged, *line);
    }
  }
  const PreparedValues prepared = prepare_curves(request, std::move(extracted.value()), hints);

  const StatusOr<OutputDestination*> destination =
      choose_destination(request, context, data.value());
  if (!destination.ok()) return destination.status();
  if (hints.enabled() && request.page.kind == PageKind::kFile) {
    if (auto line = device_name_hint(context.platform, context.destinations.output_name)) {
      hints.add(HintKind::kDeviceName, *line);
    }
  }
  return write_output(request, prepared, *destination.value());
}

}  // namespace

DriverOutcome plot_driver(const PlotRequest& request, const RunContext& context) {
  DriverOutcome outcome{Status::Ok(), Hints(context.hints)};
  outcome.status = run_steps(request, context, outcome.hints);
  return outcome;
}

}  // namespace lpplot
