// Linked into the Windows test build only (ACCBRIDGE_WINDOWS_TEST_BUILD):
// see strict_create_file.h.

#include "strict_create_file.h"

bool refusesHiddenOverwrite(LPCWSTR path, DWORD disposition, DWORD flags) {
  if (path == nullptr || disposition != CREATE_ALWAYS) return false;
  const DWORD existing = GetFileAttributesW(path);
  if (existing == INVALID_FILE_ATTRIBUTES || (existing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  const DWORD shown = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return (flags & shown) != shown;
}
