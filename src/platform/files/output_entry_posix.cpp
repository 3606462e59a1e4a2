#include <system_error>

#include "platform/files/files.h"
#include "platform/files/output_entry.h"

namespace accbridge::platform {

namespace {

// A link at the output path is followed, as opening the path for writing
// would: the file it names is written, and the link stays a link. A link
// that names no file yet leads to where that file will be made.
std::filesystem::path followLinks(const std::filesystem::path& path) {
  constexpr int kMaxLinks = 40;  // as the system's own lookup allows
  std::filesystem::path current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
      return current;
    }
    const std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) return current;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw FileError("too many levels of links");
}

}  // namespace

OutputEntry examineOutput(const std::filesystem::path& path) {
  OutputEntry entry{OutputEntry::Kind::missing, followLinks(path)};
  std::error_code error;
  const auto status = std::filesystem::status(entry.target, error);
  // A name too long for the file system, a folder that may not be searched,
  // a file where a folder is expected: known now, before anything is sent.
  if (error && error != std::errc::no_such_file_or_directory) throw FileError(error.message());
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
