#include "base/line_ends.h"

namespace lpplot {

std::string with_line_ends(std::string_view bytes, LineEnds ends) {
  if (ends == LineEnds::kCrLf) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The CR of a CR LF goes; the LF stays.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

}  // namespace lpplot
