#pragma once

// The staged files of a run that is interrupted are removed before it ends:
// on POSIX at SIGINT, SIGTERM and SIGHUP, on Windows at a console's Ctrl-C,
// Ctrl-Break and close events. Then the run ends as the interruption would
// have ended it (a POSIX run dies of its signal). What no handler sees (a
// SIGKILL, TerminateProcess, a power loss) is left to the next run's sweep
// (removeLeftoverStagedFiles).
//
// On POSIX only the main thread acts on those signals: threads the program
// starts never take them, and a library's own thread (libcurl's resolver)
// that takes one hands it on to the main thread. So holding them off on the
// main thread holds them off for the whole run.

#include <filesystem>
#include <functional>

#include "platform/files/native_file.h"

namespace accbridge::platform {

// A staged file known to the interruption handlers while it lives. The
// handlers are installed before it is made (see withoutInterruption). When
// the handlers' small fixed registry is full, the file is not known to them
// and only a later sweep removes it.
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

// Runs `work` with the interruptions held off until it ends; one that comes
// meanwhile takes effect afterwards. So an output rewritten in place is never
// left half written by them, and a staged file made and registered inside
// `work` is never left unknown to them. Installs the handlers first.
void withoutInterruption(const std::function<void()>& work);

// Runs `start`, which starts threads, so that those threads never take the
// interruptions and leave them to the main thread (on POSIX a thread begins
// with its creator's signal mask). Nothing to do on Windows, whose console
// handler has a thread of its own.
void startingThreadsDeafToInterruption(const std::function<void()>& start);

}  // namespace accbridge::platform
