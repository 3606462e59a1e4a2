#pragma once

// What stands at an output's path before anything is written there, as the
// system itself sees it. On Windows the C runtime's status calls can neither
// follow a link, nor take a device name such as NUL, nor a path of 260
// characters or more; this asks Windows.

#include <filesystem>

namespace accbridge::platform {

struct OutputEntry {
  enum class Kind {
    missing,  // nothing there (or nothing the system lets this run see)
    regular,  // a file, which a staged file may replace
    folder,
    device,  // a device (NUL, /dev/full) or a pipe: written as it is
  };
  Kind kind = Kind::missing;
  // The path, with a link at its end followed to the file it names (which
  // may not exist yet): that file is written, and the link stays a link.
  std::filesystem::path target;
};

// Throws FileError (the system's words alone) for a link that cannot be
// followed.
OutputEntry examineOutput(const std::filesystem::path& path);

}  // namespace accbridge::platform
