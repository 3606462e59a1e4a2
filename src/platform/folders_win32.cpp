#include <windows.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/system_path_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_error_win32.h"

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

// A link to a folder, a junction included, is a folder entry to Windows and
// is deleted with RemoveDirectory, which removes the link and not its target.
void removeLinkOrFile(const std::filesystem::path& path, DWORD attributes) {
  const BOOL done = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                        ? RemoveDirectoryW(systemPath(path).c_str())
                        : DeleteFileW(systemPath(path).c_str());
  if (!done) throw failure("delete", path, GetLastError());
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
      removeLinkOrFile(child, data.dwFileAttributes);
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      removeTreeContents(child);
      if (!RemoveDirectoryW(systemPath(child).c_str()))
        throw failure("delete folder", child, GetLastError());
    } else if (!DeleteFileW(systemPath(child).c_str())) {
      throw failure("delete", child, GetLastError());
    }
  });
}

// The final path of an existing file or folder, links and junctions resolved.
std::filesystem::path finalPath(const std::filesystem::path& path) {
  FileHandle file(CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    throw failure("resolve", path, GetLastError());
  }
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) throw failure("resolve", path, GetLastError());
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length + 1);
  }
  // Drop the \\?\ (or \\?\UNC\) that the call puts in front.
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    buffer = L"\\\\" + buffer.substr(8);
  } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
    buffer = buffer.substr(4);
  }
  return std::filesystem::path(buffer);
}

bool sameName(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring& left = a.native();
  const std::wstring& right = b.native();
  return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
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
  removeLinkOrFile(path, info->attributes);
}

void removeTree(const std::filesystem::path& path) {
  const auto info = inspect(path);
  if (!info) throw failure("delete folder", path, ERROR_PATH_NOT_FOUND);
  if (isLink(info->attributes, info->reparseTag)) {
    removeLinkOrFile(path, info->attributes);
    return;
  }
  removeTreeContents(path);
  if (!RemoveDirectoryW(systemPath(path).c_str()))
    throw failure("delete folder", path, GetLastError());
}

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
  std::filesystem::path result = finalPath(existing);
  if (!rest.empty()) result /= rest;
  return result.lexically_normal();
}

bool containsPath(const std::filesystem::path& outer, const std::filesystem::path& inner) {
  auto innerStep = inner.begin();
  for (const auto& outerStep : outer) {
    if (outerStep.empty()) continue;
    if (innerStep == inner.end() || !sameName(*innerStep, outerStep)) return false;
    ++innerStep;
  }
  return true;
}

}  // namespace accbridge::platform
