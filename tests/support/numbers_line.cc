#include "support/numbers_line.h"

#include <cstdio>

namespace lpplot {

void append_numbers_line(std::string& text, std::span<const float> values) {
  for (std::size_t u = 0; u < values.size(); ++u) {
    char field[32];
    std::snprintf(field, sizeof field, "%.9g", static_cast<double>(values[u]));
    // Appended piece by piece: g++ 12 at -O2 warns falsely (-Wrestrict)
    // about a literal added before a temporary string.
    if (u != 0) text += ' ';
    text += field;
  }
  text += '\n';
}

}  // namespace lpplot
