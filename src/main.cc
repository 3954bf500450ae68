// lpplot: line-printer plots of columns of numbers.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "front_end/run_program.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> words(argv, argv + argc);
  return lpplot::run_program(words, std::cin, std::cout, std::cerr, std::filesystem::path());
}
