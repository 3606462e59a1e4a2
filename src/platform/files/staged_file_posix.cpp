#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/files/staged_file.h"

namespace accbridge::platform {

namespace {

// Tries for a free random name a few times; two runs drawing the same 64
// bits is not a thing that happens, a sweep taking a fresh file may be.
constexpr int kAttempts = 16;

FileOpenError::Cause causeOf(int error) {
  if (error == ENOENT || error == ENOTDIR) return FileOpenError::Cause::missing;
  if (error == EEXIST) return FileOpenError::Cause::exists;
  if (error == EACCES || error == EPERM || error == EROFS) return FileOpenError::Cause::denied;
  return FileOpenError::Cause::other;
}

FileOpenError openFailure(const char* action, const std::filesystem::path& path, int error) {
  return FileOpenError(
      std::string("cannot ") + action + " '" + pathToUtf8(path) + "': " + std::strerror(error),
      causeOf(error));
}

// Whether the open file is still the one linked at `path`: a sweep may have
// removed it between its creation and its lock.
bool linkedAt(int descriptor, const std::filesystem::path& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(descriptor, &open) == 0 && open.st_nlink > 0 &&
         ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// The rename lives in the folder's entries, which have their own flush.
void flushFolder(const std::filesystem::path& folder) noexcept {
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  // Some file systems cannot flush a folder (EINVAL); the file is in place
  // all the same.
  ::fsync(descriptor);
  ::close(descriptor);
}

// Thrown through InterruptCleanup::placing when the target's name is taken,
// so that the staged file stays registered for removal.
struct NameTaken {};

// Moves `from` to `to` unless `to` exists. A file system that cannot rename
// so (EINVAL) gets a hard link and an unlink, which refuse an existing name
// just as well; one without hard links keeps the error.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

StagedFile::StagedFile(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path name = folder / newStagedFileName();
    const int descriptor =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      throw openFailure("create", name, errno);
    }
    NativeFile file(descriptor, name);
    // Held while the run lives: a sweep that gets the lock knows the run is
    // gone. A file system without locks (the call fails) keeps the file from
    // every sweep instead, as no sweep can lock it either.
    while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!linkedAt(descriptor, name)) continue;
    file_ = std::move(file);
    cleanup_.emplace(name, descriptor);
    return;
  }
  throw FileOpenError("cannot find a free name for a staged file in '" + pathToUtf8(folder) + "'",
                      FileOpenError::Cause::other);
}

StagedFile::~StagedFile() {
  if (placed_ || !file_.isOpen()) return;
  // Removed while still locked, so no sweep meets it half-gone.
  ::unlink(file_.path().c_str());
}

void StagedFile::write(std::string_view bytes) { file_.write(bytes); }

void StagedFile::replace(const std::filesystem::path& target, Flush flush) {
  // The file that takes the old one's place keeps its permissions.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(file_.handle(), existing.st_mode & 0777);
  }
  // The data first: a rename that reaches the disk before the data would
  // leave an empty or partial file where a whole one was after a power loss.
  if (flush == Flush::toDisk) file_.flushToDisk();
  cleanup_->placing([&] {
    if (::rename(file_.path().c_str(), target.c_str()) != 0) {
      throw FileError(std::strerror(errno));
    }
  });
  placed_ = true;
  file_.close();
  if (flush == Flush::toDisk) flushFolder(target.parent_path());
}

bool StagedFile::placeAsNew(const std::filesystem::path& target) {
  file_.flushToDisk();
  try {
    cleanup_->placing([&] {
      if (renameWithoutReplacing(file_.path(), target)) return;
      if (errno == EEXIST) throw NameTaken{};
      throw FileError(std::strerror(errno));
    });
  } catch (const NameTaken&) {
    return false;
  }
  placed_ = true;
  file_.close();
  flushFolder(target.parent_path());
  return true;
}

void removeLeftoverStagedFiles(const std::filesystem::path& folder) noexcept {
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
  DIR* listing = ::opendir(name.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (!isStagedFileName(entry->d_name)) continue;
    const std::filesystem::path staged = name / entry->d_name;
    const int descriptor = ::open(staged.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    // A live run holds its lock; the lock of a run that ended went with it.
    struct stat info {};
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &info) == 0 &&
        S_ISREG(info.st_mode) && linkedAt(descriptor, staged)) {
      ::unlink(staged.c_str());
    }
    ::close(descriptor);
  }
  ::closedir(listing);
}

NativeFile openScratchFile() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) throw FileError("cannot find the temporary folder: " + error.message());
#ifdef O_TMPFILE
  // No name at all: nothing can be left behind, whatever ends the run.
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return NativeFile(unnamed, folder);
#endif
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path name = folder / newStagedFileName();
    const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      throw openFailure("create", name, errno);
    }
    ::unlink(name.c_str());  // the open file stays, its name goes at once
    return NativeFile(descriptor, folder);
  }
  throw FileError("cannot find a free name in the temporary folder '" + pathToUtf8(folder) + "'");
}

std::string notWritableHint() { return {}; }

NativeFile openForRewriting(const std::filesystem::path& path) {
  // No O_TRUNC: the old content stays until the whole new one is in hand.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) throw openFailure("open for writing", path, errno);
  return NativeFile(descriptor, path);
}

}  // namespace accbridge::platform
