#include "platform/system/library_search.h"

#include <windows.h>

#include <string>

namespace accbridge::platform {

// SetDefaultDllDirectories is looked up rather than imported: a Windows 7
// without update KB2533623 lacks it, and an import would keep the program
// from starting there at all. It covers every later load, the dependencies
// of a delay-loaded DLL included.
void restrictLibrarySearchToSystem() {
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto setDefaultDirectories = reinterpret_cast<SetDirectories>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefaultDirectories != nullptr) {
    setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  } else {
    SetDllDirectoryW(L"");  // at least the current folder goes out of the search
  }
}

// By their full System32 path, which needs no update of Windows 7.
NetworkLibraries::NetworkLibraries() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  for (const wchar_t* name : {L"crypt32.dll", L"bcrypt.dll", L"secur32.dll", L"winhttp.dll"}) {
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    if (const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, 0)) modules_.push_back(module);
  }
}

NetworkLibraries::~NetworkLibraries() {
  for (void* module : modules_) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace accbridge::platform
