#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/files/interrupt_cleanup.h"

namespace accbridge::platform {

namespace {

// The one piece of global mutable state in the program: a signal handler
// reaches nothing else. It is a fixed table of paths, encoded when a staged
// file is made, so that the handler only reads them and calls unlink(), both
// async-signal-safe; each slot's state is a lock-free atomic. A run has a few
// staged files at a time (an answer's CSV and its two texts), never many.
constexpr int kSlots = 16;
constexpr std::size_t kPathBytes = 4096;
enum SlotState : int { kFree, kFilling, kReady };
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free slots");

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};
Slot stagedPaths[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeStagedAndEnd(int signal) {
  for (Slot& slot : stagedPaths) {
    if (slot.state.load() == kReady) ::unlink(slot.path);
  }
  // SA_RESETHAND gave the signal back its default action; raised again, it
  // is delivered once this handler returns, and the run ends as killed.
  ::raise(signal);
}

void installHandlers() {
  for (const int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    // A caller that ignores the signal (nohup) keeps it ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removeStagedAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

int remember(const std::filesystem::path& path) {
  static const bool installed = (installHandlers(), true);
  (void)installed;
  const char* text = path.c_str();
  if (std::strlen(text) >= kPathBytes) return -1;
  for (int index = 0; index < kSlots; ++index) {
    int expected = kFree;
    if (!stagedPaths[index].state.compare_exchange_strong(expected, kFilling)) continue;
    std::strcpy(stagedPaths[index].path, text);
    stagedPaths[index].state.store(kReady);
    return index;
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) stagedPaths[slot].state.store(kFree);
}

}  // namespace

void withoutInterruption(const std::function<void()>& work) {
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  for (const int signal : kSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  try {
    work();
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  // A signal that came meanwhile is delivered now.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

InterruptCleanup::InterruptCleanup(const std::filesystem::path& path, NativeFile::Handle /*handle*/)
    : slot_(remember(path)) {}

InterruptCleanup::~InterruptCleanup() { forget(slot_); }

void InterruptCleanup::placing(const std::function<void()>& place) {
  // A signal after the rename finds the staged name gone; unlink() of it
  // then does nothing.
  place();
  forget(std::exchange(slot_, -1));
}

}  // namespace accbridge::platform
