#include "json/json_object_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "json/json.h"

namespace accbridge::json {
namespace {

using namespace std::string_literals;

TEST(ObjectBuilder, KeepsFirstPlaceReplacesValueAndEscapes) {
  ObjectBuilder account;
  account.setString("iban", "HR1210010051863000160");
  ObjectBuilder body;
  body.setString("username", "korisnik");
  body.setString("note", "Račun \"7\"\n\x01\0kraj"s);
  body.setObject("debtorAccount", account);
  body.setString("username", "drugi");
  EXPECT_EQ(body.toJson(),
            "{\"username\":\"drugi\",\"note\":\"Račun \\\"7\\\"\\n\\u0001\\u0000kraj\","
            "\"debtorAccount\":{\"iban\":\"HR1210010051863000160\"}}");
  EXPECT_EQ(ObjectBuilder().toJson(), "{}");
}

// Every ASCII character, letters outside ASCII and nesting: the text is JSON
// that reads back to the very names and values, and the escapes are the short
// ones where JSON has them.
TEST(ObjectBuilder, WritesJsonThatReadsBackToTheSameTexts) {
  std::string ascii;
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  const std::string letters = "\xC4\x8D\xC5\xA1\xE2\x82\xAC\xF0\x9F\x98\x80";
  ObjectBuilder inner;
  inner.setString(ascii, letters);
  ObjectBuilder body;
  body.setString("a", ascii);
  body.setObject(letters, inner);
  body.setString("", "");
  const std::string text = body.toJson();
  EXPECT_NE(text.find(R"(\b\t\n\u000B\f\r\u000E)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"( !\"#)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"([\\])"), std::string::npos) << text;

  const Document document = Document::parse(text);
  const Value& root = document.root();
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root.children()[0].name(), "a");
  EXPECT_EQ(root.children()[0].text(), ascii);
  EXPECT_EQ(root.children()[1].name(), letters);
  ASSERT_EQ(root.children()[1].size(), 1u);
  EXPECT_EQ(root.children()[1].children()[0].name(), ascii);
  EXPECT_EQ(root.children()[1].children()[0].text(), letters);
  EXPECT_EQ(root.children()[2].name(), "");
  EXPECT_EQ(root.children()[2].text(), "");
}

TEST(ObjectBuilder, TextThatIsNotUtf8IsRefusedWithoutShowingIt) {
  const std::string broken[] = {
      "tajna\xFF",          // a byte no UTF-8 text holds
      "tajna\xC4",          // a sequence cut short
      "tajna\xF0\x9A",      // a four-byte sequence cut short at the very end
      "tajna\xC0\xAF",      // an overlong form
      "tajna\xED\xA0\x80",  // a surrogate
  };
  for (const std::string& value : broken) {
    ObjectBuilder body;
    body.setString("password", value);
    try {
      (void)body.toJson();
      ADD_FAILURE() << "accepted a value that is not UTF-8";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "the value of password is not valid UTF-8 text");
    }
  }
  ObjectBuilder nested;
  nested.setString("iban", "HR\xFF");
  ObjectBuilder body;
  body.setObject("debtorAccount", nested);
  EXPECT_THROW((void)body.toJson(), std::invalid_argument);
}

}  // namespace
}  // namespace accbridge::json
