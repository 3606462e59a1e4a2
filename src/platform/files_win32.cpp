#include "platform/files.h"

#include <cstdio>

namespace accbridge::platform {

std::FILE* openForWriting(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"wb");
}

std::FILE* openForReading(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"rb");
}

}  // namespace accbridge::platform
