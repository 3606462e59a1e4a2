#include "platform/system/library_text.h"

#include <windows.h>

#include "platform/system/windows_error_win32.h"

namespace accbridge::platform {

// Windows' text in the user's language, taken as UTF-16 and converted.
std::string readableLibraryText(std::string_view text) {
  return readableLibraryText(text, [](unsigned long code) -> std::optional<std::string> {
    const std::string described = describeWindowsError(static_cast<DWORD>(code));
    if (described == "error " + std::to_string(code)) return std::nullopt;  // none known
    return described;
  });
}

}  // namespace accbridge::platform
