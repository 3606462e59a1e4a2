#pragma once

// The final path of an open file or folder: links and junctions on the way
// resolved, as the system itself reached it.

#include <windows.h>

#include <filesystem>
#include <optional>

namespace accbridge::platform {

// The path in its plain form ("C:\..." or "\\server\share\..."), or nothing
// when the system cannot name it: GetFinalPathNameByHandle fails on volumes
// the mount manager does not know (RAM disks, some virtual and cloud drives).
std::optional<std::filesystem::path> finalPathOf(HANDLE file);

}  // namespace accbridge::platform
