#include <windows.h>

#include <string>

#include "platform/system/environment.h"
#include "platform/system/wide_text_win32.h"

namespace accbridge::platform {

// Read as UTF-16 from the process environment: the narrow getenv() gives the
// ANSI code page's bytes, in which a letter outside it (a č in a CA bundle's
// folder on a Western European system) is already lost. _wgetenv() is no
// better in a program started through main(): the C runtime builds its wide
// copy of the environment from that narrow one.
std::optional<std::string> environmentValue(const char* name) {
  const std::wstring wideName(name, name + std::char_traits<char>::length(name));
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // 0: unset, or set to an empty value; both mean "not given".
    if (length == 0) return std::nullopt;
    if (length < value.size()) {
      value.resize(length);
      return utf8FromWide(value);
    }
    // Too small: `length` is the size needed, with its terminating NUL. The
    // value may change in between, so ask again.
    value.assign(length, L'\0');
  }
}

}  // namespace accbridge::platform
