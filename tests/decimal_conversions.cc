// Prints the doubles that scientific_to_double gives for a fixed sequence
// of a million pseudo-random texts of the form the number reader hands it
// (up to 18 digits, an exponent from -70 to 40), as one digest line; with
// --all, one line per text. Builds that convert with different libraries
// (std::from_chars natively, strtod in WebAssembly) must print the same.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "base/library_compat.h"

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
  std::mt19937_64 random(31);                    // the engine's sequence is fixed by the standard
  std::uint64_t digest = 14695981039346656037u;  // FNV-1a over the results' bits
  constexpr int kCount = 1000000;
  for (int i = 0; i < kCount; ++i) {
    const std::uint64_t draw = random();
    const int digit_count = 1 + static_cast<int>(draw % 18);
    std::uint64_t digits = random() % 1000000000000000000u;
    for (int d = 18; d > digit_count; --d) digits /= 10;
    const int power = static_cast<int>((draw >> 8) % 111) - 70;
    const std::string text = std::to_string(digits) + "e" + std::to_string(power);
    const auto bits = lpplot::bit_cast<std::uint64_t>(lpplot::scientific_to_double(text));
    for (int b = 0; b < 64; b += 8) {
      digest = (digest ^ ((bits >> b) & 0xff)) * 1099511628211u;
    }
    if (all) std::printf("%s %016" PRIx64 "\n", text.c_str(), bits);
  }
  std::printf("%d conversions, digest %016" PRIx64 "\n", kCount, digest);
  return 0;
}
