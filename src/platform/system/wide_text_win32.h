#pragma once

// UTF-16 text of the Windows API as the UTF-8 the rest of the program uses.

#include <string>
#include <string_view>

namespace accbridge::platform {

// An unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide);

// The same for a NUL-terminated text; a null pointer gives "".
std::string utf8FromWide(const wchar_t* wide);

}  // namespace accbridge::platform
