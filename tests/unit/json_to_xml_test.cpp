/*
 * Checks json_to_xml in two ways: against exact expected documents, and by reading its output back
 * with expat. The second way carries the last test, which writes a code point as a JSON escape,
 * converts it, parses the XML into Element trees and compares names and text with the UTF-8 form
 * of that code point. A refusal by XmlConversionError is accepted there only if expat refuses the
 * character as well.
 */
#include "json/json_to_xml.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace accbridge::json {
namespace {

std::string convert(const std::string& jsonText, bool indent = true) {
  const Document document = Document::parse(jsonText);
  return json_to_xml(document.root(), "getaccounts", indent);
}

TEST(JsonToXml, WritesTheDocumentShape) {
  const std::string xml = convert(
      R"({"iban": "HR12 <&> \"x\"", "amount": -12.50e+1, "count": 123456789012345678901234567890,)"
      R"( "ok": true, "no": false, "none": null, "list": [1, {"a": "b"}, []], "empty": {},)"
      R"( "": "", "1st": "x", "a:b": "y", "a b\t": "z", "key": "k", "item": "i", "iznosČ": "č"})");
  // A member name that can serve as a tag becomes one. The empty name, 1st, a:b and the name with
  // white space cannot, so they become a key element with a name attribute; a member really called
  // key has no such attribute, which tells the two apart. An empty string keeps both its tags,
  // while null and empty containers are written as a single tag.
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<getaccounts type=\"dict\">\n"
            "  <iban type=\"str\">HR12 &lt;&amp;&gt; \"x\"</iban>\n"
            "  <amount type=\"float\">-12.50e+1</amount>\n"
            "  <count type=\"int\">123456789012345678901234567890</count>\n"
            "  <ok type=\"bool\">true</ok>\n"
            "  <no type=\"bool\">false</no>\n"
            "  <none type=\"null\"/>\n"
            "  <list type=\"list\">\n"
            "    <item type=\"int\">1</item>\n"
            "    <item type=\"dict\">\n"
            "      <a type=\"str\">b</a>\n"
            "    </item>\n"
            "    <item type=\"list\"/>\n"
            "  </list>\n"
            "  <empty type=\"dict\"/>\n"
            "  <key name=\"\" type=\"str\"></key>\n"
            "  <key name=\"1st\" type=\"str\">x</key>\n"
            "  <key name=\"a:b\" type=\"str\">y</key>\n"
            "  <key name=\"a b&#9;\" type=\"str\">z</key>\n"
            "  <key type=\"str\">k</key>\n"
            "  <item type=\"str\">i</item>\n"
            "  <iznosČ type=\"str\">č</iznosČ>\n"
            "</getaccounts>\n");
}

TEST(JsonToXml, TopLevelValues) {
  struct Case {
    const char* json;
    const char* xml;  // after the declaration
  };
  const Case cases[] = {
      {"null", nullptr},
      {"[]", "<getaccounts type=\"list\"/>"},
      {"{}", "<getaccounts type=\"dict\"/>"},
      {"\"\"", "<getaccounts type=\"str\"></getaccounts>"},
      {"0", "<getaccounts type=\"int\">0</getaccounts>"},
      {"1E3", "<getaccounts type=\"float\">1E3</getaccounts>"},
      {"false", "<getaccounts type=\"bool\">false</getaccounts>"},
      {"[null]", "<getaccounts type=\"list\">\n  <item type=\"null\"/>\n</getaccounts>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string xml = convert(c.json);
    // A top-level null gives no document at all, not even the declaration.
    if (c.xml == nullptr) {
      EXPECT_EQ(xml, "");
    } else {
      EXPECT_EQ(xml, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + c.xml + "\n");
    }
  }
}

TEST(JsonToXml, LineBreaksInStringsBecomeReferencesSoEveryElementKeepsOneLine) {
  // An XML reader turns a literal CRLF into one line feed, and white space in an attribute into
  // spaces, so only references bring the characters back. A tab in element text is not changed by
  // readers and stays as it is.
  EXPECT_EQ(convert(R"({"a\r\nb": "x\r\ny\tz"})"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<getaccounts type=\"dict\">\n"
            "  <key name=\"a&#13;&#10;b\" type=\"str\">x&#13;&#10;y\tz</key>\n"
            "</getaccounts>\n");
}

TEST(JsonToXml, WithoutIndentationNothingSeparatesTheElements) {
  EXPECT_EQ(convert(R"({"a": [1, null]})", false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><getaccounts type=\"dict\">"
            "<a type=\"list\"><item type=\"int\">1</item><item type=\"null\"/></a></getaccounts>");
}

TEST(JsonToXml, RefusesWhatXmlCannotHold) {
  // XML 1.0 has no form, not even a reference, for control characters other than tab, line feed
  // and carriage return, for U+FFFE and U+FFFF, or for lone surrogates. They are tried in values,
  // in names and deep inside nested arrays.
  const char* cases[] = {
      R"({"a": "\u0000"})",      R"({"a": "bell\u0007"})", R"(["\u001f"])",
      R"({"a": "\ufffe"})",      R"({"a": "\uffff"})",     R"({"a\u0001": 1})",
      R"({"a": "lone \udc00"})", R"({"\udfff": 1})",       R"({"deep": [[{"x": "\u000b"}]]})",
  };
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    EXPECT_THROW(convert(json), XmlConversionError);
  }
}

// A parsed XML element, as a namespace-aware reader sees it.
struct Element {
  std::string tag;
  std::vector<std::pair<std::string, std::string>> attributes;
  // Holds only the characters directly inside this element; those of nested elements are in
  // `children`.
  std::string text;
  std::vector<Element> children;

  // An absent attribute gives nothing, which differs from an empty one: the member with the empty
  // name is written as name="".
  std::optional<std::string> attribute(const std::string& attributeName) const {
    for (const auto& [attributeKey, value] : attributes) {
      if (attributeKey == attributeName) return value;
    }
    return std::nullopt;
  }
};

// Parses with expat in namespace mode, the way the strictest common readers
// do. Gives false when the document is not well-formed.
bool parseXml(const std::string& xml, Element& root) {
  struct State {
    // The path from the root to the innermost open element. The pointers lead into the `children`
    // vectors and stay valid because a vector only grows while its owner is the innermost element.
    // At that time none of its children is open, so a reallocation moves closed elements only.
    std::vector<Element*> open;
    Element* root;
    bool seenRoot = false;
  } state{{}, &root};
  struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
  };
  // In namespace mode expat refuses a prefix that was never declared, so a tag such as a:b would
  // make the parse fail. The second argument is the character put between a namespace URI and the
  // local name.
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(
      XML_ParserCreateNS("UTF-8", '}'));
  XML_SetUserData(parser.get(), &state);
  // expat takes plain function pointers, so the lambdas capture nothing and reach the state
  // through the user data pointer.
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* tag, const XML_Char** attributes) {
        auto* s = static_cast<State*>(data);
        Element* element = nullptr;
        if (s->open.empty()) {
          element = s->root;
        } else {
          element = &s->open.back()->children.emplace_back();
        }
        element->tag = tag;
        // expat passes names and values in turn, with a null pointer after the last value.
        for (int i = 0; attributes[i] != nullptr; i += 2) {
          element->attributes.emplace_back(attributes[i], attributes[i + 1]);
        }
        s->open.push_back(element);
      },
      [](void* data, const XML_Char*) { static_cast<State*>(data)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
    auto* s = static_cast<State*>(data);
    // expat may hand over one text in several pieces, none of them ended by a NUL, so each is
    // appended by its length.
    if (!s->open.empty()) s->open.back()->text.append(text, static_cast<std::size_t>(length));
  });
  // XML_TRUE marks this as the last piece, so a document that ends with open elements is an error.
  return XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) ==
         XML_STATUS_OK;
}

// Encodes one code point in one to four bytes, independently of the converter under test. U+010D,
// for example, takes the second branch: 0x10D >> 6 is 4, giving C4, and the low six bits 0x0D give
// 8D. Surrogates are not filtered out, so the caller must skip them.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The JSON escape of a code point, as a surrogate pair above the BMP.
std::string jsonEscape(char32_t c) {
  // Two escapes take 12 characters and the closing NUL one more, so 16 bytes are enough.
  char buffer[16];
  if (c < 0x10000) {
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
    return buffer;
  }
  // For U+1F600, v is 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200 give
  // DE00.
  const char32_t v = c - 0x10000;
  std::snprintf(buffer, sizeof buffer, "\\u%04x\\u%04x", static_cast<unsigned>(0xD800 + (v >> 10)),
                static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
  return buffer;
}

// Every code point, as a string value and inside member names: either the
// conversion refuses it, and no XML reader could have taken it, or the
// document opens in a namespace-aware reader and gives back exactly the
// JSON's characters.
TEST(JsonToXml, EveryCodePointRoundTripsOrIsRefused) {
  // Every code point up to the end of plane 2; the higher planes, which hold
  // no letters and no exceptions, are sampled.
  for (char32_t c = 0; c <= 0x10FFFF; c += c < 0x30000 || c >= 0x10FF00 ? 1 : 251) {
    // Surrogates are no characters of their own and have no UTF-8 form to compare with.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string escaped = jsonEscape(c);
    // The character is tried as a value, as a whole name and after an a, because some characters
    // may stand inside an XML name but not begin it: 1 needs the name attribute, while a1 can be a
    // tag.
    const std::string json =
        "{\"v\": \"" + escaped + "\", \"" + escaped + "\": 1, \"a" + escaped + "\": 2}";
    std::string xml;
    try {
      xml = convert(json, false);
    } catch (const XmlConversionError&) {
      Element ignored;
      // A refusal is right only if the parser takes neither the character itself nor, below, its
      // numeric reference.
      ASSERT_FALSE(parseXml("<a>" + utf8(c) + "</a>", ignored)) << "refused U+" << std::hex << c;
      char reference[32];
      std::snprintf(reference, sizeof reference, "<a>&#%u;</a>", static_cast<unsigned>(c));
      ASSERT_FALSE(parseXml(reference, ignored)) << "refused U+" << std::hex << c;
      continue;
    }
    Element root;
    ASSERT_TRUE(parseXml(xml, root)) << "U+" << std::hex << c << ": " << xml;
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].text, utf8(c)) << std::hex << c;
    const auto nameOf = [](const Element& element) {
      // The name attribute is there when the name could not be a tag; otherwise the tag is the
      // member name.
      return element.attribute("name").value_or(element.tag);
    };
    ASSERT_EQ(nameOf(root.children[1]), utf8(c)) << "U+" << std::hex << c;
    ASSERT_EQ(nameOf(root.children[2]), "a" + utf8(c)) << "U+" << std::hex << c;
  }
}

}  // namespace
}  // namespace accbridge::json
