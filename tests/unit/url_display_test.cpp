#include "platform/http/url_display.h"

#include <gtest/gtest.h>

namespace accbridge::platform {
namespace {

TEST(DisplayUrl, ShowsWhereAUrlGoesButNoneOfItsSecrets) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://bank.example/api/v1/getaccounts", "https://bank.example/api/v1/getaccounts"},
      {"https://u:Secret1@bank.example:8443/s/1?token=Secret2#Secret3",
       "https://bank.example:8443/s/1"},
      {"http://[::1]:8080/x?y", "http://[::1]:8080/x"},
      // Not valid URLs: an unencoded character in a password must not let a
      // part of it pass for a host or a path.
      {"http://user:Pw7/Secret@proxy:3128", "http://proxy:3128"},
      {"http://user:Pw7#Secret@proxy:3128", "http://proxy:3128"},
      {"http://user:Pw7 Secret@proxy:3128", "http://proxy:3128"},
      {"http://user:Pw7@Secret@proxy:99999", "http://proxy:99999"},
      {"Secret", "(not a URL)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayUrl(c.url), c.shown) << c.url;
  }
}

TEST(WithoutSecretsOf, LeavesNoPartOfTheUserInfoOrQueryInALibraryText) {
  const std::string url = "https://us%40er:Pass%2Fword@host.example/s?token=Tok3n";
  const std::string text = withoutSecretsOf(
      "Could not fetch '" + url + "' as us@er with Pass/word, token=Tok3n, raw us%40er", url);
  EXPECT_EQ(text.find("Pass"), std::string::npos) << text;
  EXPECT_EQ(text.find("Tok3n"), std::string::npos) << text;
  EXPECT_EQ(text.find("us@er"), std::string::npos) << text;
  EXPECT_EQ(text.find("us%40er"), std::string::npos) << text;
  EXPECT_NE(text.find("https://host.example/s"), std::string::npos) << text;
}

TEST(WithoutSecrets, ReplacesTheLongestFirstAndLeavesVeryShortOnes) {
  EXPECT_EQ(withoutSecrets("user abcdefgh and abcd", {"abcd", "", "abcdefgh"}), "user *** and ***");
  EXPECT_EQ(withoutSecrets("aaaaaaaa", {"aaaa"}), "******");
  EXPECT_EQ(withoutSecrets("Couldn't connect", {"u", "on"}), "Couldn't connect");
}

}  // namespace
}  // namespace accbridge::platform
