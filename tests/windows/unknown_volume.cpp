// Linked into the Windows test build only (ACCBRIDGE_WINDOWS_TEST_BUILD):
// with ACCBRIDGE_TEST_UNKNOWN_VOLUME set, GetFinalPathNameByHandleW fails as
// it does on a volume that the mount manager does not know (RAM disks, some
// virtual and cloud drives), which wine's drives never are. The suites use
// it to show that ParseFolder then still compares its output folder with
// its input before deleting anything.

#include <windows.h>

extern "C" {

using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

extern FinalPathFunction __real___imp_GetFinalPathNameByHandleW;

static DWORD WINAPI finalPathOfKnownVolume(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags) {
  if (GetEnvironmentVariableW(L"ACCBRIDGE_TEST_UNKNOWN_VOLUME", nullptr, 0) != 0) {
    return SetLastError(ERROR_INVALID_FUNCTION), 0;
  }
  return __real___imp_GetFinalPathNameByHandleW(file, buffer, size, flags);
}

FinalPathFunction __wrap___imp_GetFinalPathNameByHandleW = finalPathOfKnownVolume;
}
