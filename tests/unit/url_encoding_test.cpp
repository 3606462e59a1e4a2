#include "text/url_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace accbridge::text {
namespace {

TEST(UrlEncodingTest, APathSegmentKeepsOnlyUnreservedCharacters) {
  const struct {
    std::string value;
    const char* encoded;
  } cases[] = {
      {"X-42_a.b~c", "X-42_a.b~c"},
      {"../apis/v2/send", "..%2Fapis%2Fv2%2Fsend"},
      {"1/../../velmora_update/api/v1/downloadversion",
       "1%2F..%2F..%2Fvelmora_update%2Fapi%2Fv1%2Fdownloadversion"},
      {"1?x=2", "1%3Fx%3D2"},
      {"1#frag", "1%23frag"},
      {"%2e%2e/x", "%252e%252e%2Fx"},
      {"a b+c", "a%20b%2Bc"},
      {"\xC5\xA1ifra", "%C5%A1ifra"},  // š in UTF-8
      {"\xFF", "%FF"},
      {"a;b,c=d&e:f@g", "a%3Bb%2Cc%3Dd%26e%3Af%40g"},
      {"\\[]'\"()*!$", "%5C%5B%5D%27%22%28%29%2A%21%24"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
      // A whole segment of dots would be a step in the path.
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {".a", ".a"},
  };
  for (const auto& c : cases) EXPECT_EQ(encodePathSegment(c.value), c.encoded) << c.value;
}

TEST(UrlEncodingTest, AQueryValueKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(encodeQueryValue("a b&c=d#e?f/g+h%"), "a%20b%26c%3Dd%23e%3Ff%2Fg%2Bh%25");
  EXPECT_EQ(encodeQueryValue("2026-12-18_x.y~z"), "2026-12-18_x.y~z");
  EXPECT_EQ(encodeQueryValue(".."), "..");  // no path step in a query
  EXPECT_EQ(encodeQueryValue("\xC4\x8D"), "%C4%8D");
}

}  // namespace
}  // namespace accbridge::text
