#include "platform/files/sharing_retry_win32.h"

#include <algorithm>
#include <chrono>

namespace accbridge::platform {

namespace {

constexpr std::chrono::milliseconds kPatience{5000};
constexpr std::chrono::milliseconds kFirstPause{20};
constexpr std::chrono::milliseconds kLongestPause{500};

// A file deleted while another process still holds it open stays listed in
// its folder until let go, but every open of it, even for its attributes
// alone, is refused with "access denied". Called after such a refusal.
bool isPendingDeletion(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  const HANDLE find =
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Whether this process has the right to `access` the file now. "Access
// denied" on a file that may be opened so comes from its use by another
// process (Windows refuses to replace a file that is open); on one that may
// not, from the file's permissions or Windows' protection of its folder
// (Controlled folder access), which last. The probe shares everything, so
// that only the rights decide, and leaves the file as it was.
bool mayOpen(const std::wstring& path, DWORD access) {
  const HANDLE probe =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  }
  CloseHandle(probe);
  return true;
}

}  // namespace

bool isHeldByAnother(DWORD error, const std::wstring& path, DWORD access) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return GetLastError() == ERROR_ACCESS_DENIED && isPendingDeletion(path);
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;
  return mayOpen(path, access);
}

DWORD retryWhileHeld(const std::function<bool()>& attempt,
                     const std::function<bool(DWORD)>& passing) {
  const auto giveUpAt = std::chrono::steady_clock::now() + kPatience;
  std::chrono::milliseconds pause = kFirstPause;
  for (;;) {
    if (attempt()) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    const auto now = std::chrono::steady_clock::now();
    if (!passing(error) || now >= giveUpAt) return error;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - now);
    Sleep(static_cast<DWORD>(std::min(pause, left).count()));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace accbridge::platform
