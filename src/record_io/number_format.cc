#include "record_io/number_format.h"

namespace lpplot {

// Placeholders until the renderings are built.
std::string format_exponent_field(float) { return " .000E+00"; }
std::string format_exponent_field(Extended) { return " .000E+00"; }
std::string format_free_real(float) { return "0.000000E+00"; }

}  // namespace lpplot
