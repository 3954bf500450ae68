#include "base/platform.h"

namespace lpplot {

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.error == 0 && b.error == 0 && a.device == b.device && a.inode == b.inode;
}

}  // namespace lpplot
