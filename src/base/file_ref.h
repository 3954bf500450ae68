// A file a user named: the name as reports print it, and the path that
// opens it.
#ifndef LPPLOT_BASE_FILE_REF_H_
#define LPPLOT_BASE_FILE_REF_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace lpplot {

// `text` without its leading and trailing blanks: a name as typed, padded
// or not, is the name between them.
std::string_view trim_blanks(std::string_view text);

struct FileRef {
  std::string name;            // as reports print it
  std::filesystem::path path;  // the name, relative names taken inside the run's folder
};

// The file named `name` for a run whose current folder is `folder`.
FileRef locate_file(std::string_view name, const std::filesystem::path& folder);

}  // namespace lpplot

#endif  // LPPLOT_BASE_FILE_REF_H_
