#include <system_error>

#include "platform/files/output_entry.h"

namespace accbridge::platform {

OutputEntry examineOutput(const std::filesystem::path& path) {
  std::error_code error;
  OutputEntry entry{OutputEntry::Kind::missing, path};
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) entry.target = resolved;
  }
  const auto status = std::filesystem::status(entry.target, error);
  if (std::filesystem::is_directory(status)) {
    entry.kind = OutputEntry::Kind::folder;
  } else if (std::filesystem::is_regular_file(status)) {
    entry.kind = OutputEntry::Kind::regular;
  } else if (std::filesystem::exists(status)) {
    entry.kind = OutputEntry::Kind::device;
  }
  return entry;
}

}  // namespace accbridge::platform
