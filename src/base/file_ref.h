// File names travel as blank-filled text fields; whoever opens a file uses
// the text without its leading and trailing blanks. A FileRef is that name,
// as reports print it, together with the path that opens it and the
// platform that opens it.
#ifndef LPPLOT_BASE_FILE_REF_H_
#define LPPLOT_BASE_FILE_REF_H_

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform.h"

namespace lpplot {

// `field` without its leading and trailing blanks.
std::string_view trim_blanks(std::string_view field);

struct FileRef {
  std::string name;              // the trimmed name, as reports print it
  std::filesystem::path path;    // the name, relative names taken inside the run's folder
  Platform* platform = nullptr;  // opens the file; set where the file is read
  // The run's one opening of the file, once it is open: every pass over the
  // data reads it from its start, so no pass opens the name again. For a
  // file that can be read only once (a pipe, a device) it is a copy of it in
  // an unnamed temporary file; in a captured run, the run's own opening of
  // its copy of standard input.
  std::shared_ptr<File> file;
};

// The file named by `field` for a run whose current folder is `folder`.
FileRef locate_file(std::string_view field, const std::filesystem::path& folder);

// The same, opened through `platform`, which must outlive the FileRef.
FileRef locate_file(std::string_view field, const std::filesystem::path& folder,
                    Platform& platform);

}  // namespace lpplot

#endif  // LPPLOT_BASE_FILE_REF_H_
