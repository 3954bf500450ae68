#include "base/file_ref.h"

namespace lpplot {

std::string_view trim_blanks(std::string_view field) {
  const auto first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

FileRef locate_file(std::string_view field, const std::filesystem::path& folder) {
  FileRef ref;
  ref.name = std::string(trim_blanks(field));
  const std::filesystem::path name = path_from_name(ref.name);
  ref.path = (name.is_absolute() || folder.empty()) ? name : folder / name;
  return ref;
}

FileRef locate_file(std::string_view field, const std::filesystem::path& folder,
                    Platform& platform) {
  FileRef ref = locate_file(field, folder);
  ref.platform = &platform;
  return ref;
}

}  // namespace lpplot
