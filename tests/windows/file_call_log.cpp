// Linked into the Windows test build only (ACCBRIDGE_WINDOWS_TEST_BUILD): when
// ACCBRIDGE_TEST_FILE_CALL_LOG names a file, the calls that flush a file to
// the disk and that rename or delete a file through its handle append one
// line each to it, so that a suite can check their order: a staged file's
// data must be flushed before the rename puts it in the output's place. Wine
// flushes nothing a test could observe, and a power loss cannot be staged.
//
// As with the stream modes, the linker's --wrap points the program's
// references to __imp_<name> at the pointers below.

#include <windows.h>

#include <cstdio>
#include <string>

#include "named_streams.h"

extern "C" {

using CreateFileFunction = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                           DWORD, HANDLE);
using FlushFunction = BOOL(WINAPI*)(HANDLE);
using SetInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

extern CreateFileFunction __real___imp_CreateFileW;
extern FlushFunction __real___imp_FlushFileBuffers;

}  // extern "C"

namespace {

void logLine(const std::wstring& line) {
  wchar_t path[1024];
  const DWORD length = GetEnvironmentVariableW(L"ACCBRIDGE_TEST_FILE_CALL_LOG", path, 1024);
  if (length == 0 || length >= 1024) return;
  const HANDLE log =
      __real___imp_CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, text.data(), bytes, nullptr, nullptr);
  text.back() = '\n';  // in place of the NUL
  DWORD written = 0;
  WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(log);
}

std::wstring handleText(HANDLE handle) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%p", handle);
  return text;
}

}  // namespace

extern "C" {

static BOOL WINAPI loggedFlush(HANDLE file) {
  const BOOL flushed = __real___imp_FlushFileBuffers(file);
  if (flushed) logLine(L"flush " + handleText(file));
  return flushed;
}

static BOOL WINAPI loggedSetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                        LPVOID information, DWORD size) {
  const BOOL done = setInformationKeepingStreams(file, kind, information, size);
  if (done && kind == FileRenameInfo) {
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(information);
    logLine(L"rename " + handleText(file) + L" " +
            std::wstring(rename->FileName, rename->FileNameLength / sizeof(wchar_t)));
  } else if (done && kind == FileDispositionInfo) {
    logLine(L"delete " + handleText(file));
  }
  return done;
}

FlushFunction __wrap___imp_FlushFileBuffers = loggedFlush;
SetInformationFunction __wrap___imp_SetFileInformationByHandle = loggedSetInformation;
}
