// Linked into the Windows test build only (ACCBRIDGE_WINDOWS_TEST_BUILD):
// the file calls the program makes refuse a path of MAX_PATH characters or
// more that lacks the extended-length prefix "\\?\", as Windows does unless
// the machine's LongPathsEnabled policy is on. Wine takes such paths, so
// without this the suites under Wine could not show the limit. CreateFileW
// also refuses to recreate a hidden or system file, and where a test asks,
// to open a file for deletion (strict_create_file.h).
//
// As with the stream modes, the linker's --wrap points the program's
// references to __imp_<name> at the pointers below.

#include <windows.h>

#include <string>

#include "strict_create_file.h"

namespace {

bool tooLongForWindows(const wchar_t* path, std::size_t limit = MAX_PATH) {
  if (path == nullptr || std::wstring_view(path).rfind(L"\\\\?\\", 0) == 0) return false;
  // The system measures the path after making it absolute.
  const DWORD full = GetFullPathNameW(path, 0, nullptr, nullptr);  // with its NUL
  return full > limit;
}

}  // namespace

extern "C" {

using CreateFileFunction = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                           DWORD, HANDLE);
using MoveFileFunction = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
using PathFunction = BOOL(WINAPI*)(LPCWSTR);
using AttributesFunction = DWORD(WINAPI*)(LPCWSTR);
using SetAttributesFunction = BOOL(WINAPI*)(LPCWSTR, DWORD);
using CreateDirectoryFunction = BOOL(WINAPI*)(LPCWSTR, LPSECURITY_ATTRIBUTES);
using FindFirstFunction = HANDLE(WINAPI*)(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS,
                                          LPVOID, DWORD);

extern CreateFileFunction __real___imp_CreateFileW;
extern MoveFileFunction __real___imp_MoveFileExW;
extern PathFunction __real___imp_DeleteFileW;
extern PathFunction __real___imp_RemoveDirectoryW;
extern AttributesFunction __real___imp_GetFileAttributesW;
extern SetAttributesFunction __real___imp_SetFileAttributesW;
extern CreateDirectoryFunction __real___imp_CreateDirectoryW;
extern FindFirstFunction __real___imp_FindFirstFileExW;

static HANDLE WINAPI strictCreateFile(LPCWSTR path, DWORD access, DWORD share,
                                      LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                      DWORD flags, HANDLE templateFile) {
  if (tooLongForWindows(path)) return SetLastError(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
  if (refusesHiddenOverwrite(path, disposition, flags) || refusesDeletion(path, access)) {
    return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
  }
  return __real___imp_CreateFileW(path, access, share, security, disposition, flags, templateFile);
}
static BOOL WINAPI strictMoveFile(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (tooLongForWindows(from) || tooLongForWindows(to)) {
    return SetLastError(ERROR_PATH_NOT_FOUND), FALSE;
  }
  return __real___imp_MoveFileExW(from, to, flags);
}
static BOOL WINAPI strictDeleteFile(LPCWSTR path) {
  if (tooLongForWindows(path)) return SetLastError(ERROR_PATH_NOT_FOUND), FALSE;
  return __real___imp_DeleteFileW(path);
}
static BOOL WINAPI strictRemoveDirectory(LPCWSTR path) {
  if (tooLongForWindows(path)) return SetLastError(ERROR_PATH_NOT_FOUND), FALSE;
  return __real___imp_RemoveDirectoryW(path);
}
static DWORD WINAPI strictGetFileAttributes(LPCWSTR path) {
  if (tooLongForWindows(path)) return SetLastError(ERROR_PATH_NOT_FOUND), INVALID_FILE_ATTRIBUTES;
  return __real___imp_GetFileAttributesW(path);
}
static BOOL WINAPI strictSetFileAttributes(LPCWSTR path, DWORD attributes) {
  if (tooLongForWindows(path)) return SetLastError(ERROR_PATH_NOT_FOUND), FALSE;
  return __real___imp_SetFileAttributesW(path, attributes);
}
static BOOL WINAPI strictCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  // A folder must leave room for a file name of 8.3 characters.
  if (tooLongForWindows(path, MAX_PATH - 12)) return SetLastError(ERROR_PATH_NOT_FOUND), FALSE;
  return __real___imp_CreateDirectoryW(path, security);
}
static HANDLE WINAPI strictFindFirstFile(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data,
                                         FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
  if (tooLongForWindows(pattern)) return SetLastError(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
  return __real___imp_FindFirstFileExW(pattern, level, data, search, filter, flags);
}

CreateFileFunction __wrap___imp_CreateFileW = strictCreateFile;
MoveFileFunction __wrap___imp_MoveFileExW = strictMoveFile;
PathFunction __wrap___imp_DeleteFileW = strictDeleteFile;
PathFunction __wrap___imp_RemoveDirectoryW = strictRemoveDirectory;
AttributesFunction __wrap___imp_GetFileAttributesW = strictGetFileAttributes;
SetAttributesFunction __wrap___imp_SetFileAttributesW = strictSetFileAttributes;
CreateDirectoryFunction __wrap___imp_CreateDirectoryW = strictCreateDirectory;
FindFirstFunction __wrap___imp_FindFirstFileExW = strictFindFirstFile;
}
