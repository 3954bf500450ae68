#include "base/library_compat.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace lpplot {

double scientific_to_double(std::string_view text) {
  assert(text.size() <= 64);
#if defined(__cpp_lib_to_chars)
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
  // Out of range, from_chars leaves `value` alone; strtod's answer, an
  // infinity or zero, is the one callers are promised.
  if (error == std::errc()) return value;
#endif
  // The C library's strtod rounds correctly. The program never calls
  // setlocale, so it reads in the "C" locale, where the text holds nothing
  // a locale could read differently anyway: no decimal point, no grouping.
  std::array<char, 65> terminated{};
  text.copy(terminated.data(), text.size());
  return std::strtod(terminated.data(), nullptr);
}

std::string scientific_text(double value, int precision) {
  assert(precision >= 0 && precision <= 1100);
  std::string text(static_cast<std::size_t>(precision) + 16, '\0');
#if defined(__cpp_lib_to_chars)
  const auto written = std::to_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::scientific, precision);
  text.resize(static_cast<std::size_t>(written.ptr - text.data()));
#else
  // The C library's printf writes the exact expansion too, in the "C"
  // locale the program keeps.
  const int length = std::snprintf(text.data(), text.size(), "%.*e", precision, value);
  text.resize(static_cast<std::size_t>(length));
#endif
  return text;
}

}  // namespace lpplot
