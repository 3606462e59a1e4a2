#include "json/json_object_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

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
