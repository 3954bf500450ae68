// lpplot: line-printer plots of columns of numbers.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/platform.h"
#include "front_end/run_program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words = lpplot::native_command_words(argc, argv);
  const std::unique_ptr<lpplot::Platform> platform = lpplot::make_native_platform();
  return lpplot::run_program(words, *platform, std::filesystem::path());
}
