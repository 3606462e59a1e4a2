#pragma once

namespace accbridge::platform {

// A reader that closes its end of a pipe makes the next write to it fail
// (EPIPE), which ends the run through its usual failure path, with its
// diagnostic and its trace, instead of ending the process by SIGPIPE. Called
// once, at the start. Nothing to do on Windows, which has no such signal.
void makeBrokenPipesWriteFailures();

}  // namespace accbridge::platform
