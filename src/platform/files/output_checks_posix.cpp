// What Linux tells of an output before anything is sent: whether the file
// there can be replaced by a rename, and the device or pipe to be written.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/files/staged_file.h"

namespace accbridge::platform {

namespace {

// The file's inode flags; 0 where the file system has none.
unsigned long inodeFlags(const std::filesystem::path& target) {
  const int descriptor = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  // The ioctl takes an int, whatever its name says.
  int flags = 0;
  const bool known = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(descriptor);
  return known ? static_cast<unsigned long>(flags) : 0;
}

// A file mounted over its name (a bind mount) can be written, but a rename
// over it fails with EBUSY.
bool isMountPoint(const std::filesystem::path& target, const struct stat& file) {
  struct statx extended {};
  if (::statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &extended) == 0 &&
      (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  // Kernels before 5.8: a mount of another file system shows in its device.
  struct stat folder {};
  const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
  return ::stat(parent.c_str(), &folder) == 0 && folder.st_dev != file.st_dev;
}

// In a sticky folder (/tmp) only the file's owner, the folder's owner and
// root may rename over a file, whoever may write it.
bool stickyForUs(const std::filesystem::path& target, const struct stat& file) {
  struct stat folder {};
  const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
  if (::stat(parent.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return false;
  const uid_t user = ::geteuid();
  return user != 0 && file.st_uid != user && folder.st_uid != user;
}

}  // namespace

void requireReplaceable(const std::filesystem::path& target) {
  struct stat file {};
  if (::lstat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return;
  const unsigned long flags = inodeFlags(target);
  if ((flags & FS_IMMUTABLE_FL) != 0) throw FileError("the file is immutable");
  if ((flags & FS_APPEND_FL) != 0) throw FileError("the file may only be appended to");
  if (isMountPoint(target, file)) throw NotReplaceable("a file system is mounted on it");
  if (stickyForUs(target, file)) {
    throw NotReplaceable("the folder lets only the file's owner replace it");
  }
}

NativeFile openDevice(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a pipe waits for a reader, maybe forever;
  // with it, a pipe nobody reads fails at once with ENXIO.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    if (error == ENXIO) {
      throw FileOpenError("no program reads from the pipe", FileOpenError::Cause::other);
    }
    throw FileOpenError(std::string("cannot open for writing: ") + std::strerror(error),
                        error == EACCES || error == EPERM || error == EROFS
                            ? FileOpenError::Cause::denied
                            : FileOpenError::Cause::other);
  }
  // Writes wait for the reader from here on, as any writer's do.
  const int status = ::fcntl(descriptor, F_GETFL);
  if (status >= 0) ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK);
  return NativeFile(descriptor, path);
}

void writeFreshFile(const std::filesystem::path& target, std::string_view bytes) {
#ifdef O_TMPFILE
  const std::filesystem::path folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor >= 0) {
    NativeFile file(descriptor, target);
    file.write(bytes);
    // The name comes last, with the whole content behind it: a run ended at
    // any moment before leaves no file at all.
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      throw FileError("cannot write '" + pathToUtf8(target) + "': " + std::strerror(errno));
    }
    file.close();
    return;
  }
#endif
  // A file system without unnamed files: staged beside it and renamed.
  StagedFile staged(target.parent_path());
  staged.write(bytes);
  staged.replace(target, StagedFile::Flush::none);
}

}  // namespace accbridge::platform
