#include "platform/system/broken_pipe.h"

namespace accbridge::platform {

// A write to a pipe whose reader is gone fails (ERROR_NO_DATA); Windows
// raises no signal for it.
void makeBrokenPipesWriteFailures() {}

}  // namespace accbridge::platform
