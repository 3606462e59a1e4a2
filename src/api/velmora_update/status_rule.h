#pragma once

namespace accbridge::velmora {

// The update server's answers from 200 to 498 reach the method's output;
// anything below 200, or from 499 up, is a failure whatever the method.
constexpr bool reachesOutput(int status) { return status >= 200 && status <= 498; }

// The methods that write what the server sent want a plain success.
constexpr bool isSuccess(int status) { return status >= 200 && status <= 298; }

}  // namespace accbridge::velmora
