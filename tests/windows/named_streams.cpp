// Linked into the Windows test build only (ACCBRIDGE_WINDOWS_TEST_BUILD):
// with ACCBRIDGE_TEST_NAMED_STREAMS set, the drive a file is on says that it
// has named streams, as NTFS does. Wine's drives say they have none (which
// the program takes as a FAT volume does), and wine keeps "name:stream" as
// a file of that name beside "name". So that a suite can read an attached
// file's "Zone.Identifier" stream back under the file's final name, the
// rename through a handle carries that file along, as the rename of a file
// with its streams on NTFS does. Only a stream that exists when the file is
// renamed is carried: one written after the rename stays under the old
// name, where no test looks for it.

#include "named_streams.h"

#include <string>

extern "C" {

using VolumeFunction = BOOL(WINAPI*)(HANDLE, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR,
                                     DWORD);
using SetInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using MoveFunction = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

extern VolumeFunction __real___imp_GetVolumeInformationByHandleW;
extern SetInformationFunction __real___imp_SetFileInformationByHandle;
extern FinalPathFunction __real___imp_GetFinalPathNameByHandleW;
extern MoveFunction __real___imp_MoveFileExW;

}  // extern "C"

namespace {

const wchar_t kStream[] = L":Zone.Identifier";

bool emulating() {
  return GetEnvironmentVariableW(L"ACCBRIDGE_TEST_NAMED_STREAMS", nullptr, 0) != 0;
}

std::wstring currentName(HANDLE file) {
  wchar_t name[4096];
  const DWORD length = __real___imp_GetFinalPathNameByHandleW(file, name, 4096, 0);
  return length == 0 || length >= 4096 ? std::wstring() : std::wstring(name, length);
}

}  // namespace

BOOL setInformationKeepingStreams(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                  DWORD size) {
  if (kind != FileRenameInfo || !emulating()) {
    return __real___imp_SetFileInformationByHandle(file, kind, information, size);
  }
  const std::wstring before = currentName(file);
  const BOOL done = __real___imp_SetFileInformationByHandle(file, kind, information, size);
  if (done && !before.empty()) {
    const DWORD error = GetLastError();
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(information);
    const std::wstring after(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
    __real___imp_MoveFileExW((before + kStream).c_str(), (after + kStream).c_str(),
                             MOVEFILE_REPLACE_EXISTING);
    SetLastError(error);
  }
  return done;
}

extern "C" {

static BOOL WINAPI volumeWithStreams(HANDLE file, LPWSTR name, DWORD nameSize, LPDWORD serial,
                                     LPDWORD longestName, LPDWORD flags, LPWSTR system,
                                     DWORD systemSize) {
  const BOOL done = __real___imp_GetVolumeInformationByHandleW(
      file, name, nameSize, serial, longestName, flags, system, systemSize);
  if (done && flags != nullptr && emulating()) *flags |= FILE_NAMED_STREAMS;
  return done;
}

VolumeFunction __wrap___imp_GetVolumeInformationByHandleW = volumeWithStreams;
}
