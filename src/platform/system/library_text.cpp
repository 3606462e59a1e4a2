/*
 * Converts the text to UTF-8, then rebuilds it in one pass, copying what lies between placeholders
 * and replacing those that the callback can explain.
 */
#include "platform/system/library_text.h"

#include <regex>

#include "text/utf8.h"

namespace accbridge::platform {

std::string readableLibraryText(std::string_view text, const SystemErrorText& describe) {
  const std::string utf8 = text::toUtf8ReadingStrayBytesAsLatin1(text);
  // libcurl's words when wcstombs refused the system's text.
  static const std::regex kPlaceholder(R"(Unknown error (\d{1,10}) \(0x([0-9A-Fa-f]{8})\))");
  std::string result;
  auto last = utf8.cbegin();
  for (std::sregex_iterator match(utf8.begin(), utf8.end(), kPlaceholder), end; match != end;
       ++match) {
    const unsigned long code = std::stoul((*match)[1].str());
    // Both numbers must agree: "Unknown error 5 (0x00000005)" is looked up, while "Unknown error 5
    // (0x00000006)" stays as it stands.
    const std::optional<std::string> described =
        code == std::stoul((*match)[2].str(), nullptr, 16) ? describe(code) : std::nullopt;
    result.append(last, (*match)[0].first);
    result += described ? *described : (*match)[0].str();
    last = (*match)[0].second;
  }
  result.append(last, utf8.cend());
  return result;
}

}  // namespace accbridge::platform
