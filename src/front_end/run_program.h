// The whole program as a function: main is a thin shell around it, and
// tests and fuzzers call it in process as often as they like.
#ifndef LPPLOT_FRONT_END_RUN_PROGRAM_H_
#define LPPLOT_FRONT_END_RUN_PROGRAM_H_

#include <filesystem>
#include <span>
#include <string>

#include "base/platform.h"

namespace lpplot {

// Runs lpplot on the command-line words (`words[0]` is the program and is
// ignored) with the standard streams and files of `platform`, taking
// relative file names in `folder` (the current folder for the real program;
// `platform` answers which standard streams are terminals). "--help" or
// "--version" as the first word prints the usage or the version and reads
// nothing. When no data file is named and standard input is a terminal, the
// options are checked before anything is read, and a terminal on standard
// error is told how to end the data. Every end of the run, normal or not,
// comes back here with every destination closed; the result is the exit
// status: 0 after a normal run, 1 after an option error, the row-limit stop
// or a fatal input/output report; memory that runs out is such a report too
// (F6700 READ of the data file, "CON" while standard input is copied), never
// an exception. Keeps no state between calls.
int run_program(std::span<const std::string> words, Platform& platform,
                const std::filesystem::path& folder);

}  // namespace lpplot

#endif  // LPPLOT_FRONT_END_RUN_PROGRAM_H_
