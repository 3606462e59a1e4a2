#include "platform/files.h"

#include <cstdio>

namespace accbridge::platform {

std::FILE* openForWriting(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"wb");
}

// "x" (C11) makes the open fail when the file exists instead of emptying it.
std::FILE* openNewForWriting(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"wbx");
}

std::FILE* openForReading(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"rb");
}

std::FILE* openForAppending(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"ab");
}

}  // namespace accbridge::platform
