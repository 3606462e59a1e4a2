#pragma once

// UTF-16 text of the Windows API as the UTF-8 the rest of the program uses.

#include <string>
#include <string_view>

namespace accbridge::platform {

// An unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide);

// The same for a NUL-terminated text; a null pointer gives "".
std::string utf8FromWide(const wchar_t* wide);

// UTF-8 as UTF-16 for the Windows API; bytes that are not UTF-8 become
// U+FFFD each, so that no text is lost for a bad byte in it.
std::wstring wideFromUtf8(std::string_view utf8);

}  // namespace accbridge::platform
