// The interruption handlers on POSIX, in a forked child process that they
// end (the default death test style, so that the child shares the folder): a
// signal that a thread other than the main one takes is handed on to the
// main thread, so that the main thread's hold keeps it off until the hold
// ends; then the staged files go and the process dies of the signal.

#ifndef _WIN32

#include "platform/files/interrupt_cleanup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "platform/files/staged_file.h"

namespace accbridge::platform {
namespace {

class InterruptCleanupDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Random, as other checkouts' builds may run the same test at once.
    dir_ = std::filesystem::temp_directory_path() /
           ("accbridge-interrupt-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

// In the child: a staged file, a thread with the signals open that raises
// SIGTERM at itself while the main thread holds them off, and a line on
// stderr once the hold is about to end, which the signal must not have
// prevented.
void raiseOnAnotherThreadWhileHeld(const std::filesystem::path& folder) {
  StagedFile staged(folder);
  std::promise<void> go;
  std::thread other([ready = go.get_future()]() mutable {
    ready.wait();
    std::raise(SIGTERM);
  });
  withoutInterruption([&] {
    go.set_value();
    other.join();
    std::fprintf(stderr, "the hold outlived the signal\n");
  });
  std::exit(0);  // not reached: the signal is delivered as the hold ends
}

TEST_F(InterruptCleanupDeathTest, ASignalTakenByAnotherThreadWaitsForTheMainThreadsHold) {
  EXPECT_EXIT(raiseOnAnotherThreadWhileHeld(dir_), ::testing::KilledBySignal(SIGTERM),
              "the hold outlived the signal");
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace accbridge::platform

#endif
