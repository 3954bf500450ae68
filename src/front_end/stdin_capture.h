// Data piped into the program: the reader opens its data file by name, more
// than once, so standard input is first copied into a file of the current
// folder and removed again after a normal run.
#ifndef LPPLOT_FRONT_END_STDIN_CAPTURE_H_
#define LPPLOT_FRONT_END_STDIN_CAPTURE_H_

#include <filesystem>
#include <string_view>

#include "base/platform.h"
#include "base/status.h"
#include "core/plot_request.h"

namespace lpplot {

inline constexpr std::string_view kCaptureFileName = "plot_tmp.zz1";

// Copies the standard input of `platform` to "plot_tmp.zz1" in `folder`, each line ended by
// a line feed (so a last line without one gets it), and sets
// request.data_file to that name. Whatever stood under that name before,
// a symbolic link or an empty folder included, is removed first and the
// file made anew, so the copy cannot land anywhere else. Fails with the OPEN
// report when the old entry cannot be removed (F6420 with the reason, such
// as a folder that is not empty) or the file cannot be made, the WRITE
// report when it cannot be written, and F6500 READ(CON) when standard input
// refuses to be read (it is closed, say).
Status capture_standard_input(Platform& platform, const std::filesystem::path& folder,
                              PlotRequest& request);

// Removes the copy; failures are not reported.
void remove_captured_input(Platform& platform, const std::filesystem::path& folder);

}  // namespace lpplot

#endif  // LPPLOT_FRONT_END_STDIN_CAPTURE_H_
