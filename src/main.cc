// lpplot: line-printer plots of columns of numbers.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "front_end/run_program.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool is_terminal(int descriptor) {
#ifdef _WIN32
  return _isatty(descriptor) != 0;
#else
  return isatty(descriptor) != 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> words(argv, argv + argc);
  const lpplot::Terminals terminals{is_terminal(0), is_terminal(2)};
  return lpplot::run_program(words, std::cin, std::cout, std::cerr, std::filesystem::path(),
                             terminals);
}
