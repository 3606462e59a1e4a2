#include <csignal>

#include "platform/system/broken_pipe.h"

namespace accbridge::platform {

void makeBrokenPipesWriteFailures() {
  // Ignored, so that write() returns EPIPE. The program starts no other
  // program, which would inherit the ignoring.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace accbridge::platform
