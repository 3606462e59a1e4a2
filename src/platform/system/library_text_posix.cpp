/*
 * Supplies a callback that knows no code, so placeholders stay unchanged.
 */
#include "platform/system/library_text.h"

namespace accbridge::platform {

std::string readableLibraryText(std::string_view text) {
  return readableLibraryText(text, [](unsigned long) { return std::nullopt; });
}

}  // namespace accbridge::platform
