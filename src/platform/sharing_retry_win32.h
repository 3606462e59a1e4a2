#pragma once

// Antivirus scanners, search indexers and the calling application itself
// often hold a file open for a moment just after it was written. Windows then
// refuses to open, replace or delete it with a sharing, lock or access error
// that clears on its own; the same call a little later succeeds.

#include <windows.h>

#include <functional>
#include <string>

namespace accbridge::platform {

// Whether `error` is one that another process's hold on a file causes.
bool isHeldByAnother(DWORD error);

// The same, except that "access denied" counts only when `path` is neither
// a folder nor read-only: those refusals last, and waiting cannot end them.
bool isHeldByAnother(DWORD error, const std::wstring& path);

// Runs `attempt` until it succeeds, or fails with an error for which
// `passing` is false, or about five seconds have passed, in growing steps.
// `attempt` returns true on success and otherwise leaves its error in
// GetLastError(). Returns ERROR_SUCCESS or the last error.
DWORD retryWhileHeld(const std::function<bool()>& attempt,
                     const std::function<bool(DWORD)>& passing);

}  // namespace accbridge::platform
