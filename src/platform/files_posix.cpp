#include "platform/files.h"

namespace accbridge::platform {

std::FILE* openForWriting(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "wb");
}

// "x" (C11) makes the open fail when the file exists instead of emptying it.
std::FILE* openNewForWriting(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "wbx");
}

std::FILE* openForReading(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "rb");
}

std::FILE* openForAppending(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "ab");
}

}  // namespace accbridge::platform
