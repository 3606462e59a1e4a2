#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/files/files.h"
#include "platform/files/native_file.h"

namespace accbridge::platform {

namespace {

FileError failure(const char* action, const std::filesystem::path& path, int error) {
  return FileError(std::string("cannot ") + action + " '" + pathToUtf8(path) +
                   "': " + std::strerror(error));
}

}  // namespace

const NativeFile::Handle NativeFile::kNone = -1;

NativeFile::NativeFile(Handle handle, std::filesystem::path path)
    : handle_(handle), path_(std::move(path)) {}

NativeFile::~NativeFile() {
  if (isOpen()) ::close(handle_);
}

NativeFile::NativeFile(NativeFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), path_(std::move(other.path_)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
  if (this != &other) {
    if (isOpen()) ::close(handle_);
    handle_ = std::exchange(other.handle_, kNone);
    path_ = std::move(other.path_);
  }
  return *this;
}

void NativeFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(handle_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw failure("write", path_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::size_t NativeFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(handle_, buffer, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throw failure("read", path_, errno);
  }
}

void NativeFile::rewind() {
  if (::lseek(handle_, 0, SEEK_SET) != 0) throw failure("rewind", path_, errno);
}

void NativeFile::truncate() {
  if (::ftruncate(handle_, 0) != 0) throw failure("empty", path_, errno);
  rewind();
}

void NativeFile::flushToDisk() {
  // The data and the size that reaches it; the times may follow later.
  if (::fdatasync(handle_) != 0) throw failure("flush", path_, errno);
}

void NativeFile::lockExclusive() {
  while (::flock(handle_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks (some network mounts) cannot keep two
    // runs apart; the rewrite goes on as it did before locks were taken.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return;
    throw failure("lock", path_, errno);
  }
}

void NativeFile::reserve(std::uint64_t bytes) {
  if (bytes == 0) return;
  // FALLOC_FL_KEEP_SIZE: blocks are taken past the end too, but the file
  // keeps its size and its old content until it is overwritten.
  while (::fallocate(handle_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return;
    throw failure("reserve space for", path_, errno);
  }
}

void NativeFile::resize(std::uint64_t bytes) {
  if (::ftruncate(handle_, static_cast<off_t>(bytes)) != 0) throw failure("resize", path_, errno);
}

void NativeFile::close() {
  if (!isOpen()) return;
  const int result = ::close(std::exchange(handle_, kNone));
  if (result != 0 && errno != EINTR) throw failure("close", path_, errno);
}

}  // namespace accbridge::platform
