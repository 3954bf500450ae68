// lpplot in a web page: the page hands the command-line words and standard
// input to lpplot_playground_run, which runs the whole program in process on
// the buffer platform (its standard streams are strings; its files are those
// of the module's own in-memory file system, where the page puts the data
// file and finds the output file), and then reads what the run wrote.
#include <emscripten.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/buffer_platform.h"
#include "front_end/run_program.h"

namespace {

// What the last run wrote to standard output and standard error.
std::string last_output;
std::string last_error;

}  // namespace

extern "C" {

// Runs lpplot in the folder `folder` on `word_count` command-line words,
// which `words` holds one after the other, each ended by a NUL byte
// (`words[0]` is the program's name), with standard input holding the
// `input_size` bytes at `input`. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int lpplot_playground_run(const char* folder, const char* words,
                                               int word_count, const char* input,
                                               std::size_t input_size) {
  std::vector<std::string> command;
  for (int i = 0; i < word_count; ++i) {
    command.emplace_back(words);
    words += command.back().size() + 1;
  }
  lpplot::BufferPlatform platform(input_size == 0 ? std::string() : std::string(input, input_size));
  const int status = lpplot::run_program(command, platform, folder);
  last_output = platform.output().written();
  last_error = platform.error().written();
  return status;
}

// The bytes the last run wrote to standard output (`stream` 1) or standard
// error (2), and their count.
EMSCRIPTEN_KEEPALIVE const char* lpplot_playground_bytes(int stream) {
  return (stream == 1 ? last_output : last_error).data();
}
EMSCRIPTEN_KEEPALIVE std::size_t lpplot_playground_size(int stream) {
  return (stream == 1 ? last_output : last_error).size();
}

}  // extern "C"
