#include "platform/files.h"

namespace accbridge::platform {

std::FILE* openForWriting(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "wb");
}

std::FILE* openForReading(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "rb");
}

}  // namespace accbridge::platform
