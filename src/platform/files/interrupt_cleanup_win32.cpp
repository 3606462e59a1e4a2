#include <windows.h>

#include <utility>

#include "platform/files/interrupt_cleanup.h"

namespace accbridge::platform {

namespace {

// The one piece of global mutable state in the program: the console handler
// runs on a thread of its own, which reaches nothing else. It holds the open
// staged files; the handler marks each for deletion through its handle (the
// files are open without FILE_SHARE_DELETE, so deleting them by name would
// fail even from this process), and the system deletes them when the ending
// process closes them. The lock keeps a staged file from being moved over
// its target while the handler marks it; the handler keeps the lock to the
// end, so nothing is moved after it ran. The table has no destructor, as the
// process may end while it is held.
constexpr int kSlots = 16;

struct Registry {
  Registry() {
    InitializeCriticalSection(&lock);
    for (HANDLE& slot : slots) slot = nullptr;
  }
  CRITICAL_SECTION lock;
  HANDLE slots[kSlots];
};

Registry& registry() {
  static Registry table;
  return table;
}

class Locked {
 public:
  Locked() { EnterCriticalSection(&registry().lock); }
  ~Locked() { LeaveCriticalSection(&registry().lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

BOOL WINAPI removeStagedAndEnd(DWORD /*event*/) {
  EnterCriticalSection(&registry().lock);  // never left: the process is ending
  for (HANDLE file : registry().slots) {
    if (file == nullptr) continue;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
  }
  return FALSE;  // the next handler, the system's own, ends the process
}

void ensureHandler() {
  static const bool installed = SetConsoleCtrlHandler(removeStagedAndEnd, TRUE) != FALSE;
  (void)installed;
}

int remember(HANDLE file) {
  ensureHandler();
  const Locked locked;
  for (int index = 0; index < kSlots; ++index) {
    if (registry().slots[index] != nullptr) continue;
    registry().slots[index] = file;
    return index;
  }
  return -1;
}

}  // namespace

void withoutInterruption(const std::function<void()>& work) {
  // The console handler waits for the lock, and the process ends after it.
  // It is installed first: the system's own handler, which ends the process
  // at once, takes no lock.
  ensureHandler();
  const Locked locked;
  work();
}

void startingThreadsDeafToInterruption(const std::function<void()>& start) { start(); }

InterruptCleanup::InterruptCleanup(const std::filesystem::path& /*path*/, NativeFile::Handle handle)
    : slot_(remember(handle)) {}

InterruptCleanup::~InterruptCleanup() {
  if (slot_ < 0) return;
  const Locked locked;
  registry().slots[slot_] = nullptr;
}

void InterruptCleanup::placing(const std::function<void()>& place) {
  const Locked locked;
  place();
  if (slot_ >= 0) registry().slots[std::exchange(slot_, -1)] = nullptr;
}

}  // namespace accbridge::platform
