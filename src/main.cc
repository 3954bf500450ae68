// lpplot: line-printer plots of columns of numbers.
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/io_failure.h"
#include "base/memory_reserve.h"
#include "base/platform.h"
#include "front_end/run_program.h"

namespace {

constexpr int kStatusFailure = 1;

// Memory that ran out before the run could start: nothing is open yet, so
// the report is all there is to do. While standard input may still be the
// data, the report names it, as the run would.
int out_of_memory() {
  lpplot::report_out_of_memory(lpplot::native_standard_error(), "CON");
  return kStatusFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else takes memory, so that every refusal from here on
  // can still be thrown, reported and closed.
  if (!lpplot::install_memory_reserve()) return out_of_memory();
  try {
    const std::vector<std::string> words = lpplot::native_command_words(argc, argv);
    const std::unique_ptr<lpplot::Platform> platform = lpplot::make_native_platform();
    return lpplot::run_program(words, *platform, std::filesystem::path());
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}
