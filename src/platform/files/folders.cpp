#include "platform/files/folders.h"

namespace accbridge::platform {

// Anchors the path at the current folder first, so that leading ".." steps have folders to cancel.
std::filesystem::path absoluteNormal(const std::filesystem::path& path) {
  std::filesystem::path result = std::filesystem::absolute(path).lexically_normal();
  result.make_preferred();
  return result;
}

}  // namespace accbridge::platform
