#include "platform/system/broken_pipe.h"

namespace accbridge::platform {

// A write to a pipe whose reader is gone fails (ERROR_BROKEN_PIPE, then
// ERROR_NO_DATA); the C runtime has no SIGPIPE to raise for it.
void makeBrokenPipesWriteFailures() {}

}  // namespace accbridge::platform
