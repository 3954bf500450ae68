/*
 * Compares file identities and sorts output names into devices: device_stem() makes the capitals
 * that console_device() needs, since its comparison is exact.
 */
#include "base/platform.h"

#include <cctype>

namespace lpplot {

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.error == 0 && b.error == 0 && a.device == b.device && a.inode == b.inode;
}

std::string device_stem(std::string_view name) {
  // Only the last dot cuts: "con.a.txt" gives "CON.A", which is no device, and ".con" gives an
  // empty stem.
  const auto dot = name.rfind('.');
  std::string upper(dot == std::string_view::npos ? name : name.substr(0, dot));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

OutputDevice console_device(std::string_view stem) {
  if (stem.size() != 3 && stem.size() != 4) return OutputDevice::kNone;
  if (stem == "CON" || stem == "USER") return OutputDevice::kConsole;
  if (stem == "ERR") return OutputDevice::kError;
  if (stem == "NUL") return OutputDevice::kNull;
  return OutputDevice::kNone;
}

}  // namespace lpplot
