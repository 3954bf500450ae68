// The one entry into the plotting core: read the data, prepare the curves,
// and write the table or the plot.
#ifndef LPPLOT_CORE_PLOT_DRIVER_H_
#define LPPLOT_CORE_PLOT_DRIVER_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/platform.h"
#include "base/status.h"
#include "core/plot_request.h"
#include "core/run_hints.h"
#include "record_io/output_destination.h"

namespace lpplot {

// What the core needs of the run around it: the destinations (standard
// output first), the platform that opens the files and holds standard input
// for the output-file name prompt, and the folder that relative file names
// are taken in. A run that has opened its data file already (a captured
// run's copy of standard input, or the file whose header named the columns)
// adds that opening, which the passes read instead of opening the data
// file's name; a captured run adds the file standard input was, which the
// output must not be. The driver only reads the context; the destinations
// it lends are written.
struct RunContext {
  Destinations& destinations;
  Platform& platform;
  std::filesystem::path folder;
  std::shared_ptr<File> data_copy = nullptr;
  std::optional<FileIdentity> standard_input = std::nullopt;
  // The folder whose lock the run holds (a captured run's).
  std::optional<FileIdentity> locked_folder = std::nullopt;
  // Whether the run looks for hints; only then is the data file read again
  // to find where its trouble lies.
  HintChoice hints = HintChoice::kNone;
};

// How the steps ended, and a line for standard error that the run writes
// after every other line there, whatever the status (how many rows the
// table reading left out), with its LF; empty when there is none. Then the
// hints found on the way, which the caller writes after even that line
// (none unless context.hints gives them).
struct RunOutcome {
  Status status;
  std::string closing_note;
  Hints hints;
};

// Runs the steps of a plot once: count the data file (or, when the request
// asks for the table reading, judge its rows), refuse more than the row
// limit (the message and the stop line: Status::Stopped()), extract the
// columns, find and reshape a family of curves when a curve column is
// named, choose the destination, then list the table or draw the plot. The
// data file is opened once and every pass reads that opening from its start.
// An output file that is the data file, or standard input's file in a
// captured run, is refused (F6422). The output file, once opened, stays open
// until close_all_destinations. With request.legend, the legend's records
// follow the page, or a table that has records, on the same destination.
// REQUIRES: 1 <= request.y_count <= kCurveCapacity.
RunOutcome plot_driver(const PlotRequest& request, const RunContext& context);

}  // namespace lpplot

#endif  // LPPLOT_CORE_PLOT_DRIVER_H_
