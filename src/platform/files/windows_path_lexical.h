#pragma once

// Windows paths read by their text alone, as the system reads them before
// any file is looked up. ParseFolder's guard falls back on this when the
// system cannot name the final path of a folder (a volume the mount manager
// does not know: RAM disks, some virtual and cloud drives), so that the
// output folder is still compared with the input before anything is deleted.
// Nothing here calls Windows, so the rules are tested on every platform.

#include <string>
#include <string_view>
#include <vector>

namespace accbridge::platform {

// The steps of an absolute Windows path: its root first ("C:", or
// "\\server\share" for a share), then each name. The prefixes "\\?\",
// "\\.\" and "\\?\UNC\" are dropped, "/" counts as "\", empty steps and "."
// are dropped, and ".." takes away the step before it but never the root.
std::vector<std::wstring> windowsPathSteps(std::wstring_view path);

// Compares two names the way the file system does (on Windows, ignoring case).
using NameComparison = bool (*)(std::wstring_view, std::wstring_view);

// Whether `inner` is `outer` or lies inside it, both read as above and each
// step (the roots included) compared with `sameName`.
bool windowsPathContains(std::wstring_view outer, std::wstring_view inner, NameComparison sameName);

}  // namespace accbridge::platform
