#include "platform/system/console.h"

namespace accbridge::platform {

void prepareStandardStreams() {}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace accbridge::platform
