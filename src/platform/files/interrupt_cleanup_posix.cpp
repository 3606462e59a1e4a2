#include <pthread.h>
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

// Set before main() runs, which is on the main thread, and never changed.
const pthread_t mainThread = pthread_self();

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeStagedAndEnd(int signal) {
  if (!pthread_equal(pthread_self(), mainThread)) {
    // A thread the program did not start (libcurl's resolver) took it. The
    // main thread acts on it, once its mask lets it: acting here could
    // remove a staged file the main thread is moving at this moment.
    pthread_kill(mainThread, signal);
    return;
  }
  for (Slot& slot : stagedPaths) {
    if (slot.state.load() == kReady) ::unlink(slot.path);
  }
  // The signal's default action back, and the signal raised again: it is
  // blocked while this handler runs, and delivered once it returns, so the
  // run ends as killed by it. Not SA_RESETHAND: that would reset the action
  // on a forwarding thread too, and the forwarded signal would then end the
  // run without this cleanup.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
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
    ::sigaction(signal, &action, nullptr);
  }
}

void ensureHandlers() {
  static const bool installed = (installHandlers(), true);
  (void)installed;
}

// The interruption signals blocked in this thread while it lives; one that
// comes meanwhile is delivered when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

int remember(const std::filesystem::path& path) {
  ensureHandlers();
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
  // Before the signals are held: with no handler, a signal that another
  // thread takes meanwhile would end the run by its default action.
  ensureHandlers();
  const SignalsHeld held;
  work();
}

void startingThreadsDeafToInterruption(const std::function<void()>& start) {
  const SignalsHeld held;
  start();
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
