#include <windows.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/final_path_win32.h"
#include "platform/files/folders.h"
#include "platform/files/sharing_retry_win32.h"
#include "platform/files/system_path_win32.h"
#include "platform/files/windows_path_lexical.h"
#include "platform/system/wide_text_win32.h"
#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

namespace {

FileError failure(const char* action, const std::filesystem::path& path, DWORD error) {
  return FileError(std::string("cannot ") + action + " '" + pathToUtf8(path) +
                   "': " + describeWindowsError(error));
}

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_NET_NAME;
}

struct FindCloser {
  void operator()(HANDLE handle) const { ::FindClose(handle); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

bool isDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Symbolic links (to files or folders) and junctions are links; other reparse
// points (cloud placeholders, deduplicated files) are the files or folders
// they stand for.
bool isLink(DWORD attributes, DWORD reparseTag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

struct EntryInfo {
  DWORD attributes;
  DWORD reparseTag;
};

// Attributes and reparse tag of the entry itself, a link not followed
// (GetFileAttributes reports a link's own attributes), or nothing when
// nothing is there.
std::optional<EntryInfo> inspect(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (isMissing(error)) return std::nullopt;
    throw failure("inspect", path, error);
  }
  EntryInfo info{attributes, 0};
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // Only a directory search tells the kind of reparse point; it wants the
    // name without a trailing separator.
    std::filesystem::path entry = path;
    while (!entry.has_filename() && entry.has_relative_path()) entry = entry.parent_path();
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileExW(systemPath(entry).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, 0));
    if (find.get() == INVALID_HANDLE_VALUE) {
      find.release();
      throw failure("inspect", path, GetLastError());
    }
    info.reparseTag = data.dwReserved0;
  }
  return info;
}

// What SetFileAttributes may set: everything but the read-only flag of an
// entry stays as it was.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// One attempt to delete a file or an empty folder. Windows refuses to delete
// a read-only one (a folder too) with "access denied"; the flag is cleared
// and the deletion tried once more. A link is deleted as it is: its flags
// are never changed, lest they be the flags of what it names.
bool deleteOnce(const std::wstring& name, bool folder, bool link) {
  const auto remove = [&] {
    return (folder ? RemoveDirectoryW(name.c_str()) : DeleteFileW(name.c_str())) != FALSE;
  };
  if (remove()) return true;
  if (GetLastError() != ERROR_ACCESS_DENIED || link) return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const DWORD writable = attributes & kSettableAttributes;
  if (!SetFileAttributesW(name.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL)) {
    return false;  // its own error: held by another (tried again) or refused
  }
  return remove();
}

// Deletes a file, an empty folder or a link, waiting like every other write
// for another program that holds it (a scanner, an indexer, an editor). A
// file held open with FILE_SHARE_DELETE is only marked for deletion and
// stays in its folder until let go, so a folder that is not yet empty is
// waited for within the same patience.
void deleteEntry(const std::filesystem::path& path, bool folder, bool link) {
  const std::wstring name = systemPath(path);
  const auto passing = [&](DWORD error) {
    return (folder && error == ERROR_DIR_NOT_EMPTY) || isHeldByAnother(error, name, DELETE);
  };
  const DWORD error = retryWhileHeld([&] { return deleteOnce(name, folder, link); }, passing);
  if (error != ERROR_SUCCESS) throw failure(folder ? "delete folder" : "delete", path, error);
}

// A link to a folder, a junction included, is a folder entry to Windows and
// is deleted with RemoveDirectory, which removes the link and not its target.
void removeLinkOrFile(const std::filesystem::path& path, DWORD attributes, bool link) {
  deleteEntry(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, link);
}

template <typename Visit>
void forEachEntry(const std::filesystem::path& folder, Visit visit) {
  WIN32_FIND_DATAW data;
  const std::filesystem::path pattern = folder / L"*";
  FindHandle find(FindFirstFileExW(systemPath(pattern).c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    find.release();
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;  // a drive's root without entries
    throw failure("list folder", folder, error);
  }
  do {
    if (!isDotOrDotDot(data.cFileName)) visit(data);
  } while (FindNextFileW(find.get(), &data));
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) throw failure("list folder", folder, error);
}

void removeTreeContents(const std::filesystem::path& folder) {
  forEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
    const std::filesystem::path child = folder / data.cFileName;
    if (isLink(data.dwFileAttributes, data.dwReserved0)) {
      removeLinkOrFile(child, data.dwFileAttributes, true);
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      removeTreeContents(child);
      deleteEntry(child, true, false);
    } else {
      deleteEntry(child, false, false);
    }
  });
}

// The final path of an existing file or folder, links and junctions resolved,
// or nothing when the system cannot name it.
std::optional<std::filesystem::path> finalPath(const std::filesystem::path& path) {
  FileHandle file(CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    throw failure("resolve", path, GetLastError());
  }
  return finalPathOf(file.get());
}

// The absolute form of a path as Windows makes it, for a comparison by the
// text alone: a path with the "\\?\" prefix stays as it is, which is not
// what std::filesystem::absolute makes of it.
std::filesystem::path fullPathName(const std::filesystem::path& path) {
  const std::wstring& given = path.native();
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(given.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) throw failure("resolve", path, GetLastError());
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(length + 1);
  }
}

// Whether a link or junction lies on the way to what the path names, as far
// as it exists. Text alone cannot follow one.
bool passesThroughLink(const std::filesystem::path& full) {
  const std::vector<std::wstring> steps = windowsPathSteps(full.native());
  std::wstring prefix = steps.front();
  for (std::size_t step = 1; step < steps.size(); ++step) {
    prefix += L'\\';
    prefix += steps[step];
    const auto info = inspect(std::filesystem::path(prefix));
    if (!info) return false;
    if (isLink(info->attributes, info->reparseTag)) return true;
  }
  return false;
}

// Names compare as the file system compares them: ignoring case, by the
// system's own upper-case table.
bool sameName(std::wstring_view left, std::wstring_view right) {
  return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                              static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

EntryKind entryKind(const std::filesystem::path& path) {
  const auto info = inspect(path);
  if (!info) return EntryKind::missing;
  if (isLink(info->attributes, info->reparseTag)) return EntryKind::link;
  if ((info->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::folder;
  if ((info->attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::other;
  return EntryKind::file;
}

bool pathExists(const std::filesystem::path& path) {
  // Opening follows links, so a dangling link counts as missing; what exists
  // but cannot be opened (sharing, access) still exists.
  FileHandle file(CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() != INVALID_HANDLE_VALUE) return true;
  file.release();
  const DWORD error = GetLastError();
  if (isMissing(error)) return false;
  if (GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  throw failure("inspect", path, error);
}

namespace {

// Whether the folder is there after CreateDirectory failed with `error`:
// it was there already, or a share or drive root refused the creation of
// what already exists.
bool folderIsThere(const std::filesystem::path& path, DWORD error) {
  if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void createFolders(const std::filesystem::path& path) {
  const std::filesystem::path full = absoluteNormal(path);
  std::filesystem::path current;
  for (const auto& step : full) {
    current /= step;
    if (!current.has_relative_path()) continue;  // the drive or share itself
    if (CreateDirectoryW(systemPath(current).c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    if (!folderIsThere(current, error)) throw failure("create folder", path, error);
  }
}

void createFolder(const std::filesystem::path& path) {
  if (CreateDirectoryW(systemPath(path).c_str(), nullptr)) return;
  const DWORD error = GetLastError();
  if (!folderIsThere(path, error)) throw failure("create folder", path, error);
}

std::vector<std::string> listFolder(const std::filesystem::path& path) {
  std::vector<std::string> names;
  forEachEntry(
      path, [&](const WIN32_FIND_DATAW& data) { names.push_back(utf8FromWide(data.cFileName)); });
  return names;
}

void removeEntry(const std::filesystem::path& path) {
  const auto info = inspect(path);
  if (!info) throw failure("delete", path, ERROR_FILE_NOT_FOUND);
  removeLinkOrFile(path, info->attributes, isLink(info->attributes, info->reparseTag));
}

void removeTree(const std::filesystem::path& path) {
  const auto info = inspect(path);
  if (!info) throw failure("delete folder", path, ERROR_PATH_NOT_FOUND);
  if (isLink(info->attributes, info->reparseTag)) {
    removeLinkOrFile(path, info->attributes, true);
    return;
  }
  removeTreeContents(path);
  deleteEntry(path, true, false);
}

namespace {

// Without the system's answer a path is taken as written, and the guard
// compares the two paths by their text; one that passes through a link is
// refused rather than compared wrongly, so that the check is never skipped.
std::filesystem::path asWritten(const std::filesystem::path& path) {
  std::filesystem::path full = fullPathName(path);
  if (passesThroughLink(full)) {
    throw FileError("cannot resolve '" + pathToUtf8(path) +
                    "': it passes through a link on a drive whose final paths Windows cannot name");
  }
  return full;
}

}  // namespace

std::filesystem::path resolvedPath(const std::filesystem::path& path) {
  // Resolve the longest part that exists, then put the rest back as written.
  // Windows itself takes ".." steps lexically, before any link is followed,
  // so the lexical clean-up first names the same folder the system would.
  const std::filesystem::path full = absoluteNormal(path);
  std::filesystem::path existing = full;
  std::filesystem::path rest;
  while (!pathExists(existing)) {
    if (!existing.has_relative_path()) return full;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
  const auto resolved = finalPath(existing);
  if (!resolved) return asWritten(path);
  std::filesystem::path result = *resolved;
  if (!rest.empty()) result /= rest;
  return result.lexically_normal();
}

bool containsPath(const std::filesystem::path& outer, const std::filesystem::path& inner) {
  // Read by the text's own rules, so that an extended-length or share
  // prefix, a parent step or a trailing separator in a path that the system
  // could not resolve does not hide the input inside the output.
  return windowsPathContains(outer.native(), inner.native(), sameName);
}

}  // namespace accbridge::platform
