// The whole program as a function: main is a thin shell around it, and
// tests and fuzzers call it in process as often as they like.
#ifndef LPPLOT_FRONT_END_RUN_PROGRAM_H_
#define LPPLOT_FRONT_END_RUN_PROGRAM_H_

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

namespace lpplot {

// Runs lpplot on the command-line words (`words[0]` is the program and is
// ignored) with the given standard streams, taking relative file names in
// `folder` (the current folder for the real program). Every end of the run,
// normal or not, comes back here with every destination closed; the result
// is the exit status: 0 after a normal run or the row-limit stop, 1 after an
// option error or a fatal input/output report. Keeps no state between calls.
int run_program(std::span<const std::string> words, std::istream& in, std::ostream& out,
                std::ostream& err, const std::filesystem::path& folder);

}  // namespace lpplot

#endif  // LPPLOT_FRONT_END_RUN_PROGRAM_H_
