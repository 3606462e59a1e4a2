#pragma once

// Windows' own words for an error code, for diagnostics.

#include <windows.h>

#include <string>

namespace accbridge::platform {

// The system's description of `error` in UTF-8, without the line end that
// FormatMessage appends; "error <n>" when the system has none.
std::string describeWindowsError(DWORD error);

}  // namespace accbridge::platform
