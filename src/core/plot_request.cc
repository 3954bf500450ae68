/*
 * Pads short names with trailing blanks to a fixed width.
 */
#include "core/plot_request.h"

namespace lpplot {

std::string name_field(std::string_view name) {
  std::string field(name);
  // Longer names stay whole, never cut.
  if (field.size() < kNameFieldWidth) field.resize(kNameFieldWidth, ' ');
  return field;
}

}  // namespace lpplot
