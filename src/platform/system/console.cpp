/*
 * Joins the text and its line ending first, so that writeStandard gets both in a single call.
 */
#include "platform/system/console.h"

#include <string>

namespace accbridge::platform {

void printLine(std::string_view line) {
  writeStandard(StandardStream::output, std::string(line) + "\r\n");
}

void printDiagnostic(std::string_view line) {
  writeStandard(StandardStream::error, std::string(line) + "\n");
}

}  // namespace accbridge::platform
