#pragma once

// Antivirus scanners, search indexers and the calling application itself
// often hold a file open for a moment just after it was written. Windows then
// refuses to open, replace or delete it with a sharing, lock or access error
// that clears on its own; the same call a little later succeeds.

#include <windows.h>

#include <functional>
#include <string>

namespace accbridge::platform {

// Whether an operation on `path` that needs `access` (GENERIC_WRITE to
// write it, DELETE to replace or delete it) failed with `error` because
// another process holds the file, a refusal that ends on its own: a sharing
// or lock violation, or "access denied" for a file that exists, is neither a
// folder nor read-only, and that this process may open for `access` at this
// moment or that is waiting to be deleted. Every other refusal lasts (a
// missing path in a folder it may not write, permissions, Windows' protected
// folders), and waiting cannot end it.
bool isHeldByAnother(DWORD error, const std::wstring& path, DWORD access);

// Runs `attempt` until it succeeds, or fails with an error for which
// `passing` is false, or about five seconds have passed, in growing steps.
// `attempt` returns true on success and otherwise leaves its error in
// GetLastError(). Returns ERROR_SUCCESS or the last error.
DWORD retryWhileHeld(const std::function<bool()>& attempt,
                     const std::function<bool(DWORD)>& passing);

}  // namespace accbridge::platform
