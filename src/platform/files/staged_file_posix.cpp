#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/files/staged_file.h"
#include "platform/system/console.h"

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

// The rename lives in the folder's entries, which have their own flush. A
// flush that fails is a failure of the run: the new file may not outlive a
// power loss. Throws FileError.
void flushFolder(const std::filesystem::path& folder) {
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
  const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder the user may write in but not read gives nothing to flush it
  // through.
  if (descriptor < 0) return;
  const int result = ::fsync(descriptor);
  const int error = errno;
  ::close(descriptor);
  // Some file systems cannot flush a folder (EINVAL); the file is in place
  // all the same.
  if (result != 0 && error != EINVAL) {
    throw FileError("cannot flush the folder '" + pathToUtf8(name) +
                    "' after the rename: " + std::strerror(error));
  }
}

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode));
  return text;
}

// The file that takes the old one's place keeps its permissions. Some file
// systems refuse to set them (vfat and CIFS mounts answer EPERM, their files
// all having the mount's permissions): the new file then goes in when it
// grants nobody more than the old one did, said on stderr where it grants
// less; where it would grant more, the old file stays. Throws FileError.
void keepPermissions(int descriptor, const std::filesystem::path& target) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return;
  const mode_t wanted = existing.st_mode & 0777;
  if (::fchmod(descriptor, wanted) == 0) return;
  const int error = errno;
  struct stat staged {};
  if (::fstat(descriptor, &staged) != 0) {
    throw FileError("cannot set its permissions: " + std::string(std::strerror(error)));
  }
  const mode_t given = staged.st_mode & 0777;
  if (given == wanted) return;  // the file system gives them anyway
  if ((given & ~wanted) != 0) {
    throw FileError("cannot give it the permissions of the file it replaces (" + modeText(wanted) +
                    ", it would have " + modeText(given) + "): " + std::strerror(error));
  }
  printDiagnostic("'" + pathToUtf8(target) + "' has the permissions " + modeText(given) +
                  ", not the " + modeText(wanted) +
                  " of the file it replaced: " + std::strerror(error));
}

// Thrown through InterruptCleanup::placing when the target's name is taken,
// so that the staged file stays registered for removal.
struct NameTaken {};

// How a file system says it cannot do a kind of rename or link at all
// (some FUSE and CIFS mounts), rather than that this one is refused.
bool cannotDoIt(int error) {
  return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

// The last resort of renameWithoutReplacing: the name is claimed by creating
// it exclusively, then the staged file is renamed over the claim. Another
// program could replace the claimed empty file between the two steps, which
// the other ways exclude. No interruption comes between them, so none
// leaves the empty claim in place of a file.
bool claimThenRename(const std::filesystem::path& from, const std::filesystem::path& to) {
  bool moved = false;
  int error = 0;
  withoutInterruption([&] {
    const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (claim < 0) {
      error = errno;
      return;
    }
    ::close(claim);
    moved = ::rename(from.c_str(), to.c_str()) == 0;
    if (moved) return;
    error = errno;
    ::unlink(to.c_str());
  });
  errno = error;
  return moved;
}

// Moves `from` to `to` unless `to` exists, with errno EEXIST when it does.
// A file system that cannot rename so gets a hard link and an unlink, which
// refuse an existing name just as well; one without hard links either gets
// claimThenRename.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (!cannotDoIt(errno)) return false;
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (!cannotDoIt(errno)) return false;
  return claimThenRename(from, to);
}

// A leftover found by the sweep, opened for its lock. Open for writing where
// permitted: NFS, which makes flock() a lock on the whole file, takes an
// exclusive one only through a descriptor open for writing. Read-only where
// not: a leftover the user may remove but not write.
int openLeftover(const std::filesystem::path& staged) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int descriptor = ::open(staged.c_str(), O_RDWR | kFlags);
  if (descriptor >= 0) return descriptor;
  return ::open(staged.c_str(), O_RDONLY | kFlags);
}

}  // namespace

StagedFile::StagedFile(const std::filesystem::path& folder) {
  // The interruptions wait from before the file exists until their handlers
  // know it: one in between would leave it behind.
  withoutInterruption([&] {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::filesystem::path name = folder / newStagedFileName();
      const int descriptor =
          ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (descriptor < 0) {
        if (errno == EEXIST) continue;
        throw openFailure("create", name, errno);
      }
      NativeFile file(descriptor, name);
      // Held while the run lives: a sweep that gets the lock knows the run
      // is gone. A file system without locks (the call fails) keeps the file
      // from every sweep instead, as no sweep can lock it either.
      while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
      }
      if (!linkedAt(descriptor, name)) continue;
      file_ = std::move(file);
      cleanup_.emplace(name, descriptor);
      return;
    }
    throw FileOpenError("cannot find a free name for a staged file in '" + pathToUtf8(folder) + "'",
                        FileOpenError::Cause::other);
  });
}

StagedFile::~StagedFile() {
  if (placed_ || !file_.isOpen()) return;
  // Removed while still locked, so no sweep meets it half-gone.
  ::unlink(file_.path().c_str());
}

void StagedFile::write(std::string_view bytes) { file_.write(bytes); }

void StagedFile::replace(const std::filesystem::path& target, Flush flush) {
  keepPermissions(file_.handle(), target);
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
    const int descriptor = openLeftover(staged);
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
  NativeFile scratch;
  // The name goes before an interruption can end the run and leave it.
  withoutInterruption([&] {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::filesystem::path name = folder / newStagedFileName();
      const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (descriptor < 0) {
        if (errno == EEXIST) continue;
        throw openFailure("create", name, errno);
      }
      ::unlink(name.c_str());  // the open file stays, its name goes at once
      scratch = NativeFile(descriptor, folder);
      return;
    }
    throw FileError("cannot find a free name in the temporary folder '" + pathToUtf8(folder) + "'");
  });
  return scratch;
}

std::string notWritableHint() { return {}; }

NativeFile openForRewriting(const std::filesystem::path& path) {
  // No O_TRUNC: the old content stays until the whole new one is in hand.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) throw openFailure("open for writing", path, errno);
  return NativeFile(descriptor, path);
}

}  // namespace accbridge::platform
