#include "platform/system/console.h"

#include <cstdio>

namespace accbridge::platform {

void printLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fwrite("\r\n", 1, 2, stdout);
  std::fflush(stdout);
}

void printDiagnostic(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fwrite("\n", 1, 1, stderr);
  std::fflush(stderr);
}

}  // namespace accbridge::platform
