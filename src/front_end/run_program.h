// The whole program as a function: main is a thin shell around it, and
// tests and fuzzers call it in process as often as they like.
#ifndef LPPLOT_FRONT_END_RUN_PROGRAM_H_
#define LPPLOT_FRONT_END_RUN_PROGRAM_H_

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

namespace lpplot {

// What the program's entry knows of the standard streams that the streams
// themselves cannot tell: whether standard input and standard error are
// terminals. Tests and fuzzers leave both false.
struct Terminals {
  bool input = false;
  bool error = false;
};

// Runs lpplot on the command-line words (`words[0]` is the program and is
// ignored) with the given standard streams, taking relative file names in
// `folder` (the current folder for the real program). "--help" or
// "--version" as the first word prints the usage or the version and reads
// nothing. When no data file is named and standard input is a terminal, the
// options are checked before anything is read, and a terminal on standard
// error is told how to end the data. Every end of the run, normal or not,
// comes back here with every destination closed; the result is the exit
// status: 0 after a normal run, 1 after an option error, the row-limit stop
// or a fatal input/output report. Keeps no state between calls.
int run_program(std::span<const std::string> words, std::istream& in, std::ostream& out,
                std::ostream& err, const std::filesystem::path& folder,
                const Terminals& terminals = {});

}  // namespace lpplot

#endif  // LPPLOT_FRONT_END_RUN_PROGRAM_H_
