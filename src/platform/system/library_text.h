#pragma once

// libcurl's own account of a failure, made fit for the UTF-8 diagnostics
// and the support trace.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace accbridge::platform {

// The system's text for an error code, or nothing when it has none.
using SystemErrorText = std::function<std::optional<std::string>(unsigned long code)>;

// libcurl on Windows turns the system's message texts into bytes with
// wcstombs in the "C" locale: a letter up to U+00FF becomes its Latin-1 byte
// (a French "Accès refusé."), and a text with any letter beyond that is
// dropped for "Unknown error <n> (0x<n in hex>)" (every Croatian text with č
// or đ). Stray bytes are read as Latin-1, and each such placeholder is given
// the system's text for its code where `describe` has one.
std::string readableLibraryText(std::string_view text, const SystemErrorText& describe);

// The same with this platform's texts: Windows' own (FormatMessageW) for
// the placeholders; elsewhere libcurl makes none.
std::string readableLibraryText(std::string_view text);

}  // namespace accbridge::platform
