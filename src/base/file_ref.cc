/*
 * Strips the padding blanks from a typed name and, separately, pairs a name with the path that
 * opens it.
 */
#include "base/file_ref.h"

#include "base/platform.h"

namespace lpplot {

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  // Both positions are inclusive, hence the + 1: "  ab " has first 2 and last 3, so length 2.
  return text.substr(first, last - first + 1);
}

FileRef locate_file(std::string_view name, const std::filesystem::path& folder) {
  FileRef ref;
  ref.name = std::string(name);
  const std::filesystem::path path = path_from_name(ref.name);
  ref.path = (path.is_absolute() || folder.empty()) ? path : folder / path;
  return ref;
}

}  // namespace lpplot
