#pragma once

// Conversions between UTF-8 and the other character sets this program meets:
// a charset that a server declares, and the system's ANSI code page.

#include <optional>
#include <string>
#include <string_view>

namespace accbridge::platform {

// Decodes bytes in the named charset (as an HTTP header names it) to UTF-8.
// Gives nothing when the charset is unknown or the bytes do not decode.
std::optional<std::string> decodeCharset(std::string_view bytes, const std::string& charset);

}  // namespace accbridge::platform
