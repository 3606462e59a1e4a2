// Linked into the Windows test build only (ACCBRIDGE_WINDOWS_TEST_BUILD):
// see strict_create_file.h.

#include <cwchar>
#include <string_view>

#include "strict_create_file.h"

// Compares just the last part of the path, ignoring case, with the name in the environment
// variable, so the folder does not matter.
bool refusesDeletion(LPCWSTR path, DWORD access) {
  if (path == nullptr || (access & (DELETE | GENERIC_ALL)) == 0) return false;
  wchar_t name[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"ACCBRIDGE_TEST_UNDELETABLE", name, MAX_PATH);
  // A length of MAX_PATH or more means the value did not fit in the buffer, so nothing is refused.
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring_view given(path);
  const std::size_t slash = given.find_last_of(L"\\/");
  // For "out\a.csv" slash is 3 and last is "a.csv".
  const std::wstring_view last = slash == std::wstring_view::npos ? given : given.substr(slash + 1);
  return CompareStringOrdinal(last.data(), static_cast<int>(last.size()), name,
                              static_cast<int>(length), TRUE) == CSTR_EQUAL &&
         GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}
