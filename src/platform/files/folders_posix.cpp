/*
 * Inspects, creates, lists, deletes and compares folders, mostly with direct POSIX calls. The call
 * chosen decides how a link is treated: lstat and the unlink family act on the link itself, stat
 * on what it names. Deletion runs depth first over open folder descriptors, and resolvedPath()
 * prepares the paths that containsPath() compares step by step.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/files/folders.h"

namespace accbridge::platform {

namespace {

FileError failure(const char* action, const std::filesystem::path& path, int error) {
  return FileError(std::string("cannot ") + action + " '" + pathToUtf8(path) +
                   "': " + std::strerror(error));
}

struct DirClose {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirClose>;

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Works relative to an open folder, so that a folder swapped for a link while
// the tree is being deleted is still never followed.
void removeTreeAt(int parent, const char* name, const std::filesystem::path& shown) {
  // O_NOFOLLOW covers only the last step of name: links earlier in the path given to removeTree()
  // are followed, while further down name is a single entry.
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) {
      // Not a folder (a link is reported as ELOOP with O_NOFOLLOW): one entry.
      if (unlinkat(parent, name, 0) != 0) throw failure("delete", shown, errno);
      return;
    }
    throw failure("open folder", shown, errno);
  }
  DirHandle dir(fdopendir(fd));
  // fdopendir takes over fd only on success; on failure it must be closed here, after saving
  // errno, which close may change.
  if (!dir) {
    const int error = errno;
    close(fd);
    throw failure("open folder", shown, error);
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw failure("list folder", shown, errno);
      break;
    }
    if (isDotOrDotDot(entry->d_name)) continue;
    const std::filesystem::path child = shown / entry->d_name;
    bool folder = entry->d_type == DT_DIR;
    // Some file systems do not report the type, so the entry itself is asked, without following a
    // link.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        throw failure("inspect", child, errno);
      }
      folder = S_ISDIR(info.st_mode);
    }
    if (folder) {
      removeTreeAt(dirfd(dir.get()), entry->d_name, child);
    } else if (unlinkat(dirfd(dir.get()), entry->d_name, 0) != 0) {
      throw failure("delete", child, errno);
    }
  }
  // A folder can be removed only once empty, so this comes after the loop; closing first releases
  // the descriptor, of which each nesting level holds one.
  dir.reset();
  if (unlinkat(parent, name, AT_REMOVEDIR) != 0) throw failure("delete folder", shown, errno);
}

}  // namespace

EntryKind entryKind(const std::filesystem::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return EntryKind::missing;
    throw failure("inspect", path, errno);
  }
  if (S_ISLNK(info.st_mode)) return EntryKind::link;
  if (S_ISREG(info.st_mode)) return EntryKind::file;
  if (S_ISDIR(info.st_mode)) return EntryKind::folder;
  return EntryKind::other;
}

bool pathExists(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return true;
  // A dangling link fails with ENOENT and so counts as absent; a refusal such as EACCES throws,
  // since it leaves the question open.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throw failure("inspect", path, errno);
}

namespace {

bool isFolder(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// One mkdir in the usual case; parents are only looked at when missing.
void createFolders(const std::filesystem::path& path) {
  if (mkdir(path.c_str(), 0777) == 0) return;
  int error = errno;
  if (error == ENOENT) {
    const std::filesystem::path parent = path.parent_path();
    // With only "a" there, "a/b/c" fails with ENOENT, the recursion creates "a/b", and the second
    // mkdir makes "c". The checks stop the recursion at a path with no parent left.
    if (!parent.empty() && parent != path) {
      createFolders(parent);
      if (mkdir(path.c_str(), 0777) == 0) return;
      error = errno;
    }
  }
  // EEXIST also comes when another process made the folder meanwhile, or for "a/b/", whose
  // parent_path "a/b" was just created; a file of that name is still an error.
  if (error == EEXIST && isFolder(path)) return;
  throw failure("create folder", path, error);
}

void createFolder(const std::filesystem::path& path) {
  if (mkdir(path.c_str(), 0777) == 0) return;
  const int error = errno;
  if (error == EEXIST && isFolder(path)) return;
  throw failure("create folder", path, error);
}

std::vector<std::string> listFolder(const std::filesystem::path& path) {
  DirHandle dir(opendir(path.c_str()));
  if (!dir) throw failure("list folder", path, errno);
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw failure("list folder", path, errno);
      return names;
    }
    if (!isDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
  }
}

void removeEntry(const std::filesystem::path& path) {
  if (unlink(path.c_str()) != 0) throw failure("delete", path, errno);
}

void removeTree(const std::filesystem::path& path) { removeTreeAt(AT_FDCWD, path.c_str(), path); }

// No lexical clean-up before resolving: "link/.." is the parent of the link's
// target, as the file system sees it, not the folder holding the link.
std::filesystem::path resolvedPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path result =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
  if (error) {
    throw FileError("cannot resolve '" + pathToUtf8(path) + "': " + error.message());
  }
  return result;
}

// Whole steps are compared, so "/a/b" contains itself and "/a/b/c" but not "/a/bc"; case matters.
bool containsPath(const std::filesystem::path& outer, const std::filesystem::path& inner) {
  auto innerStep = inner.begin();
  for (const auto& outerStep : outer) {
    if (outerStep.empty()) continue;  // a trailing separator names no step
    if (innerStep == inner.end() || *innerStep != outerStep) return false;
    ++innerStep;
  }
  return true;
}

}  // namespace accbridge::platform
