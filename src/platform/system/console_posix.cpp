/*
 * Sends the bytes unchanged through C stdio and flushes after each call; stream modes and
 * arguments need no conversion here.
 */
#include "platform/system/console.h"

#include <cstdio>

namespace accbridge::platform {

void writeStandard(StandardStream stream, std::string_view text) {
  std::FILE* file = stream == StandardStream::output ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

void prepareStandardStreams() {}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace accbridge::platform
