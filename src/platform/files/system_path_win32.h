#pragma once

// Paths as the Windows API is handed them. Without the extended-length
// prefix most calls refuse a path of MAX_PATH (260) characters or more,
// whatever the application's manifest says, unless the machine's
// LongPathsEnabled policy is on; offices rarely turn it on.

#include <filesystem>
#include <string>

namespace accbridge::platform {

// The path as given when it is short; otherwise its absolute, normalised form
// with "\\?\" (or "\\?\UNC\" for a share) in front, which takes paths of up to
// 32,767 characters. Only ever handed to the system, never shown.
std::wstring systemPath(const std::filesystem::path& path);

// Whether the system reads the path as a device's rather than a file's: the
// names it reserves (NUL, CON, COM1, ...) and every "\\.\" path, a named
// pipe's among them. Such a path is written as it is, never replaced.
bool isDevicePath(const std::filesystem::path& path);

}  // namespace accbridge::platform
