/*
 * Opens files through fopen and turns a failure into a FileOpenError with the reason in words and
 * a cause callers can test. appendToFile() gets its stream from the same openFile(), then writes
 * on the descriptor underneath.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "platform/files/files.h"

namespace accbridge::platform {

namespace {

struct AccessForm {
  const char* mode;
  const char* action;  // for the message
};

AccessForm formOf(FileAccess access) {
  switch (access) {
    case FileAccess::read:
      return {"rb", "open"};
    case FileAccess::write:
      return {"wb", "open for writing"};
    case FileAccess::append:
      return {"ab", "open for appending"};
  }
  return {"rb", "open"};
}

FileOpenError::Cause causeOf(int error) {
  // ENOTDIR means a step before the last is not a folder, so nothing can exist at the path.
  if (error == ENOENT || error == ENOTDIR) return FileOpenError::Cause::missing;
  if (error == EEXIST) return FileOpenError::Cause::exists;
  return FileOpenError::Cause::other;
}

}  // namespace

FileStream openFile(const std::filesystem::path& path, FileAccess access) {
  const AccessForm form = formOf(access);
  // C does not oblige fopen to set errno, so a stale value is cleared here and EIO stands in for
  // 0.
  errno = 0;
  FileStream file(std::fopen(path.c_str(), form.mode));
  if (!file) {
    const int error = errno != 0 ? errno : EIO;
    throw FileOpenError(std::string("cannot ") + form.action + " '" + pathToUtf8(path) +
                            "': " + std::strerror(error),
                        causeOf(error));
  }
  return file;
}

// O_APPEND moves to the end and writes as one step, whatever other
// processes append meanwhile; the stream's buffer is bypassed so that the
// bytes go in one write().
void appendToFile(const std::filesystem::path& path, std::string_view bytes) {
  const FileStream file = openFile(path, FileAccess::append);
  const int descriptor = fileno(file.get());
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    // Interrupted before a byte was written, so repeating the call duplicates nothing.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      throw FileError("cannot append to '" + pathToUtf8(path) + "': " + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace accbridge::platform
