/*
 * Repeats a Windows file call while its error looks like another process's brief hold.
 * retryWhileHeld keeps the clock and the pauses, while the caller's predicate, such as an
 * isHeldByAnother check, decides which errors are worth waiting for.
 */
#include "platform/sharing_retry_win32.h"

#include <algorithm>
#include <chrono>

namespace accbridge::platform {

namespace {

constexpr std::chrono::milliseconds kPatience{5000};
constexpr std::chrono::milliseconds kFirstPause{20};
constexpr std::chrono::milliseconds kLongestPause{500};

}  // namespace

bool isHeldByAnother(DWORD error) {
  // A file being deleted or replaced by another process, or one opened
  // without FILE_SHARE_DELETE, answers "access denied" rather than a
  // sharing violation.
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

bool isHeldByAnother(DWORD error, const std::wstring& path) {
  if (error != ERROR_ACCESS_DENIED) return isHeldByAnother(error);
  // When the attributes cannot be read, the refusal counts as a passing one.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

DWORD retryWhileHeld(const std::function<bool()>& attempt,
                     const std::function<bool(DWORD)>& passing) {
  const auto giveUpAt = std::chrono::steady_clock::now() + kPatience;
  std::chrono::milliseconds pause = kFirstPause;
  for (;;) {
    if (attempt()) return ERROR_SUCCESS;
    // Read before any other call can overwrite the thread's last error.
    const DWORD error = GetLastError();
    const auto now = std::chrono::steady_clock::now();
    if (!passing(error) || now >= giveUpAt) return error;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - now);
    // Cut to the time left, so that one last attempt falls at about the deadline.
    Sleep(static_cast<DWORD>(std::min(pause, left).count()));
    // The pauses run 20, 40, 80, 160, 320, then 500 ms each.
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace accbridge::platform
