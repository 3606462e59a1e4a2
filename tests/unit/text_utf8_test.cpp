#include "text/utf8.h"

#include <gtest/gtest.h>

namespace accbridge::text {
namespace {

TEST(Utf8, ValidatesStrictly) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC4\x8D\xC4\x87\xC5\xA1", true},  // čćš
      {"\xF0\x9F\x98\x80", true},          // outside the BMP
      {"\xC0\xAF", false},                 // overlong
      {"\xED\xA0\x80", false},             // surrogate
      {"\xF4\x90\x80\x80", false},         // above U+10FFFF
      {"\xC4", false},                     // truncated
      {"\x80", false},                     // stray continuation
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, ReplacesEachMaximalInvalidSubpart) {
  EXPECT_EQ(toValidUtf8("a\xC4"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(toValidUtf8("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(toValidUtf8("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(toValidUtf8("ok\xC4\x8D"), "ok\xC4\x8D");
}

// What libcurl gives of a Windows message text narrowed in the "C" locale:
// letters beyond ASCII as their Latin-1 bytes, which must become UTF-8.
TEST(Utf8, ReadsStrayBytesAsLatin1) {
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"Verbindung verweigert", "Verbindung verweigert"},
      {"Zeit\xFC"
       "berschreitung",
       "Zeit\xC3\xBC"
       "berschreitung"},
      {"d\xE9lai d\xE9pass\xE9", "d\xC3\xA9lai d\xC3\xA9pass\xC3\xA9"},
      {"\x80\xFF", "\xC2\x80\xC3\xBF"},
      // Valid UTF-8 stays as it is, beside stray bytes too.
      {"ve\xC4\x8D"
       "ana \xE9",
       "ve\xC4\x8D"
       "ana \xC3\xA9"},
      {"\xC4", "\xC3\x84"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string converted = toUtf8ReadingStrayBytesAsLatin1(c.bytes);
    EXPECT_EQ(converted, c.utf8);
    EXPECT_TRUE(isValidUtf8(converted));
  }
}

TEST(Utf8, DecodesCodePointsOfEachLength) {
  struct Case {
    std::string_view bytes;
    char32_t codePoint;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC4\x8D", U'\u010D', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
  };
  for (const Case& c : cases) {
    const auto sequence = decodeUtf8At(c.bytes, 0);
    ASSERT_TRUE(sequence) << c.bytes;
    EXPECT_EQ(sequence->codePoint, c.codePoint);
    EXPECT_EQ(sequence->length, c.length);
  }
  std::size_t bad = 0;
  EXPECT_FALSE(decodeUtf8At("\xF0\x9F\x98", 0, &bad));  // cut short
  EXPECT_EQ(bad, 3U);
  EXPECT_FALSE(decodeUtf8At("x\xC0\x80", 1, &bad));  // overlong
  EXPECT_EQ(bad, 1U);
}

}  // namespace
}  // namespace accbridge::text
