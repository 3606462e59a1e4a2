#pragma once

// The staged files of a run that is interrupted are removed before it ends:
// on POSIX at SIGINT, SIGTERM and SIGHUP, on Windows at a console's Ctrl-C,
// Ctrl-Break and close events. Then the run ends as the interruption would
// have ended it (a POSIX run dies of its signal). What no handler sees (a
// SIGKILL, TerminateProcess, a power loss) is left to the next run's sweep
// (removeLeftoverStagedFiles).

#include <filesystem>
#include <functional>

#include "platform/files/native_file.h"

namespace accbridge::platform {

// A staged file known to the interruption handlers while it lives. The first
// one installs the handlers. When the handlers' small fixed registry is full,
// the file is not known to them and only a later sweep removes it.
class InterruptCleanup {
 public:
  InterruptCleanup(const std::filesystem::path& path, NativeFile::Handle handle);
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

  // Runs `place`, which moves the staged file over its target, and forgets
  // the file: an interruption removes the staged file before the move or
  // leaves the placed file alone after it, never the target.
  void placing(const std::function<void()>& place);

 private:
  int slot_;  // -1 when the registry was full
};

// Runs `work` with the interruptions held off until it ends, so that an
// output rewritten in place is never left half written by them.
void withoutInterruption(const std::function<void()>& work);

}  // namespace accbridge::platform
