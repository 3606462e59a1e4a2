// A DLL that someone could place beside accbridge.exe under the name of a
// system DLL (winhttp.dll, bcrypt.dll, crypt32.dll, secur32.dll). Loading it
// leaves a marker, "<its own path>.loaded", so that a suite can tell that the
// program ran code it should never have loaded. It exports nothing a caller
// could use.

#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t own[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(instance, own, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return TRUE;
  const std::wstring marker = std::wstring(own, length) + L".loaded";
  const HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}
