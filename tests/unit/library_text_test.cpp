#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/system/library_text.h"
#include "text/utf8.h"

namespace accbridge::platform {
namespace {

// Windows' texts as a Croatian system words them: none is Latin-1, so
// libcurl dropped each for its placeholder.
std::optional<std::string> croatian(unsigned long code) {
  if (code == 2)
    return "Sustav ne mo\xC5\xBE"
           "e prona\xC4\x87i navedenu datoteku.";
  if (code == 5) return "Pristup je odbijen.";
  return std::nullopt;
}

TEST(LibraryText, IsAlwaysUtf8WithTheSystemsWords) {
  const struct {
    std::string curl;
    std::string shown;
  } cases[] = {
      {"Failed to connect to host port 443", "Failed to connect to host port 443"},
      // A Western system's text, narrowed to Latin-1 bytes.
      {"schannel: failed to open CA file 'x': Acc\xE8s refus\xE9.",
       "schannel: failed to open CA file 'x': Acc\xC3\xA8s refus\xC3\xA9."},
      // A text that was dropped gets the system's own back, by its code.
      {"failed to open CA file 'x': Unknown error 2 (0x00000002)",
       "failed to open CA file 'x': Sustav ne mo\xC5\xBE"
       "e prona\xC4\x87i navedenu datoteku."},
      {"a: Unknown error 5 (0x00000005); b: Unknown error 2 (0x00000002)",
       "a: Pristup je odbijen.; b: Sustav ne mo\xC5\xBE"
       "e prona\xC4\x87i navedenu datoteku."},
      // A code the system has no text for, or a placeholder whose two forms
      // disagree, stays as libcurl wrote it.
      {"Unknown error 87 (0x00000057)", "Unknown error 87 (0x00000057)"},
      {"Unknown error 2 (0x00000005)", "Unknown error 2 (0x00000005)"},
      // UTF-8 from the path the caller gave is kept.
      {"file 'ra\xC4\x8Dun.pem': Acc\xE8s", "file 'ra\xC4\x8Dun.pem': Acc\xC3\xA8s"},
  };
  for (const auto& c : cases) {
    const std::string shown = readableLibraryText(c.curl, croatian);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(text::isValidUtf8(shown)) << shown;
  }
}

}  // namespace
}  // namespace accbridge::platform
