#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace accbridge::platform {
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

}  // namespace
}  // namespace accbridge::platform
