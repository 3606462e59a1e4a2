/*
 * Checks helpers that fold case, trim, compare, find control characters and take the scheme of a
 * URL. Case folding covers ASCII letters alone: bytes from 0x80 up stay as they are, so UTF-8 and
 * code-page text survives. The tests share no state and can run in any order.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace accbridge::text {
namespace {

TEST(AsciiTextTest, LowerCaseChangesAsciiLettersOnly) {
  EXPECT_EQ(lowerAscii("Content-Type: GZIP"), "content-type: gzip");
  // UTF-8 and code-page bytes stay as they are, whatever the locale.
  EXPECT_EQ(lowerAscii("\xC5\xA0IFRA \xC4\x8C \xC0\xDE"), "\xC5\xA0ifra \xC4\x8C \xC0\xDE");
  EXPECT_EQ(lowerAscii(""), "");
}

TEST(AsciiTextTest, TrimTakesTheGivenBlanksFromBothEnds) {
  const struct {
    const char* text;
    const char* blanks;
    const char* trimmed;
  } cases[] = {
      {" \tgzip \t", " \t", "gzip"},
      {"gzip", " \t", "gzip"},
      {" \t ", " \t", ""},
      {"", " \t", ""},
      {"a b", " \t", "a b"},
      // Line ends are not HTTP's optional white space...
      {" value\r\n", " \t", "value\r\n"},
      // ...unless the caller says so.
      {" value\r\n", " \t\r\n", "value"},
      {"\vvalue\f", " \t", "\vvalue\f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimAscii(c.text, c.blanks), c.trimmed) << '"' << c.text << '"';
  }
  EXPECT_EQ(trimAscii("  x "), "x");
}

TEST(AsciiTextTest, ComparisonsIgnoreTheCaseOfAsciiLettersOnly) {
  EXPECT_TRUE(equalsIgnoringCase("Content-Encoding", "content-ENCODING"));
  EXPECT_TRUE(equalsIgnoringCase("", ""));
  EXPECT_FALSE(equalsIgnoringCase("gzip", "gzip "));
  // The second bytes, 0xA9 and 0x89, differ by just 0x20, as the two cases of an ASCII letter do;
  // folding that bit in every byte would make these equal.
  EXPECT_FALSE(equalsIgnoringCase("\xC3\xA9", "\xC3\x89"));  // é and É
  EXPECT_FALSE(equalsIgnoringCase("[", "{"));                // 0x5B and 0x7B differ by 0x20 too

  EXPECT_TRUE(startsWithIgnoringCase("Location: /x", "location"));
  EXPECT_TRUE(startsWithIgnoringCase("abc", ""));
  // A text shorter than the prefix is no match, even though it agrees as far as it goes.
  EXPECT_FALSE(startsWithIgnoringCase("Loc", "location"));

  EXPECT_TRUE(containsIgnoringCase("SSL: Unable To Get Local Issuer", "unable to get local"));
  EXPECT_TRUE(containsIgnoringCase("x", ""));
  EXPECT_FALSE(containsIgnoringCase("self-signed", "self signed"));
}

TEST(AsciiTextTest, ControlCharactersAreC0AndDel) {
  // The byte is added as a one-character string because a NUL inside a plain literal would end the
  // text there and never be tested.
  for (const int c : {0x00, 0x09, 0x0A, 0x0D, 0x1F, 0x7F}) {
    EXPECT_TRUE(hasAsciiControl("id" + std::string(1, static_cast<char>(c)) + "x")) << c;
  }
  // C2 80 encodes U+0080, a C1 control, which does not count. Bytes from 0x80 up are negative
  // where char is signed, so a bare "less than 0x20" test would fail here.
  EXPECT_FALSE(hasAsciiControl("../apis v2?#%~ \xC4\x8D\xC2\x80\xFF"));
  EXPECT_FALSE(hasAsciiControl(""));
}

TEST(AsciiTextTest, TheSchemeOfAUrlIsTakenOneWay) {
  // The scheme is judged by syntax alone: "host:8080" yields "host", while in "host/a:b" the slash
  // before the colon rules a scheme out.
  const struct {
    const char* url;
    const char* scheme;
  } cases[] = {
      {"https://host/x", "https"},
      {"HTTP://host/x", "http"},
      {"hTtPs://host", "https"},
      {"socks5h://proxy:1080", "socks5h"},
      {"svn+ssh://host", "svn+ssh"},
      {"http:relative", "http"},
      {"host/x", ""},
      {"", ""},
      {"://host", ""},
      {"1http://host", ""},
      {"ht tp://host", ""},
      {"host/a:b", ""},
      {"host:8080", "host"},
  };
  for (const auto& c : cases) EXPECT_EQ(urlScheme(c.url), c.scheme) << c.url;
}

}  // namespace
}  // namespace accbridge::text
