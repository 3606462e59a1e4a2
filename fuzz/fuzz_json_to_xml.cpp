// The bank-data answers' JSON-to-XML converter.
//
// Input: one byte choosing the root element name and the layout, then a JSON
// text. The document is written out with CR LF line ends, as the output file
// holds it, and read back with expat. Checks: it is well-formed XML; read
// back, it gives the same value (every member name, string, number text,
// boolean and null, in order, with its type); and the converter refuses a
// value only when a string or a name holds something XML cannot carry. The
// text read in pieces gives the same document, or is refused alike; every
// number read is RFC 8259's `-? int frac? exp?`, checked here on its own.

#include <expat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/json_push_parser.h"
#include "json/json_to_xml.h"
#include "platform/files/files.h"
#include "support/fuzz_support.h"

using namespace accbridge;
using accbridge::fuzz::fail;

namespace {

constexpr const char* kRootNames[] = {"getaccounts", "gettransactions", "getconsents",
                                      "getconsenturl"};

struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<std::unique_ptr<Element>> children;

  const std::string* attribute(const std::string& key) const {
    for (const auto& [name, value] : attributes) {
      if (name == key) return &value;
    }
    return nullptr;
  }
};

struct Reader {
  std::unique_ptr<Element> root;
  std::vector<Element*> open;
};

void XMLCALL onStart(void* context, const XML_Char* name, const XML_Char** attributes) {
  auto* reader = static_cast<Reader*>(context);
  auto element = std::make_unique<Element>();
  element->name = name;
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
    element->attributes.emplace_back(a[0], a[1]);
  }
  Element* raw = element.get();
  if (reader->open.empty()) {
    reader->root = std::move(element);
  } else {
    reader->open.back()->children.push_back(std::move(element));
  }
  reader->open.push_back(raw);
}

void XMLCALL onEnd(void* context, const XML_Char* /*name*/) {
  static_cast<Reader*>(context)->open.pop_back();
}

void XMLCALL onText(void* context, const XML_Char* text, int length) {
  auto* reader = static_cast<Reader*>(context);
  if (!reader->open.empty())
    reader->open.back()->text.append(text, static_cast<std::size_t>(length));
}

// Code points XML 1.0 can carry, from a strict UTF-8 decoding; false for any
// broken sequence.
bool xmlCanHold(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
    if (!allowed) return false;
    i += length;
  }
  return true;
}

bool holdsUnrepresentable(const json::Value& value) {
  if (value.isString() && !xmlCanHold(value.text())) return true;
  for (const json::Value& child : value.children()) {
    if (value.isObject() && !xmlCanHold(child.name())) return true;
    if (holdsUnrepresentable(child)) return true;
  }
  return false;
}

const char* expectedType(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null:
      return "null";
    case json::Kind::False:
    case json::Kind::True:
      return "bool";
    case json::Kind::Number:
      return value.isInteger() ? "int" : "float";
    case json::Kind::String:
      return "str";
    case json::Kind::Array:
      return "list";
    case json::Kind::Object:
      return "dict";
  }
  return "";
}

// `-? int frac? exp?`, written out apart from the reader's own steps.
bool isJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

bool onlySpace(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

void compare(const json::Value& value, const Element& element) {
  const std::string* type = element.attribute("type");
  FUZZ_CHECK(type != nullptr && *type == expectedType(value), "an element's type");
  switch (value.kind()) {
    case json::Kind::Null:
      FUZZ_CHECK(element.text.empty() && element.children.empty(), "null is not empty");
      return;
    case json::Kind::True:
    case json::Kind::False:
      FUZZ_CHECK(element.text == (value.kind() == json::Kind::True ? "true" : "false"),
                 "a boolean's text");
      FUZZ_CHECK(element.children.empty(), "a boolean has children");
      return;
    case json::Kind::Number:
    case json::Kind::String:
      if (value.isNumber() && !isJsonNumber(value.text())) {
        fail("a number read is not a JSON number", fuzz::printable(value.text()));
      }
      if (element.text != value.text()) {
        fail("a text does not read back unchanged",
             fuzz::printable(value.text()) + " -> " + fuzz::printable(element.text));
      }
      FUZZ_CHECK(element.children.empty(), "a text element has children");
      return;
    case json::Kind::Array:
    case json::Kind::Object:
      break;
  }
  FUZZ_CHECK(onlySpace(element.text), "a container holds text of its own");
  FUZZ_CHECK(element.children.size() == value.size(), "a container's number of children");
  std::size_t i = 0;
  for (const json::Value& child : value.children()) {
    const Element& read = *element.children[i++];
    const std::string* nameAttribute = read.attribute("name");
    if (value.isArray()) {
      FUZZ_CHECK(read.name == "item" && nameAttribute == nullptr, "an array element's name");
    } else if (nameAttribute != nullptr) {
      FUZZ_CHECK(read.name == "key", "a name attribute on an element other than key");
      FUZZ_CHECK(*nameAttribute == child.name(), "a member name kept in an attribute");
    } else {
      FUZZ_CHECK(read.name == child.name(), "a member name as an element name");
    }
    FUZZ_CHECK(read.attributes.size() == (nameAttribute != nullptr ? 2u : 1u),
               "an element's attributes");
    compare(child, read);
  }
}

// Parses the document, with or without namespace processing; a reader that
// handles namespaces must take it too.
std::unique_ptr<Element> readBack(const std::string& document, bool namespaces) {
  Reader reader;
  struct Free {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
  };
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, Free> parser(
      namespaces ? XML_ParserCreateNS(nullptr, '\x01') : XML_ParserCreate(nullptr));
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  if (XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) !=
      XML_STATUS_OK) {
    fail("the document is not well-formed XML",
         std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " in " +
             fuzz::printable(document, 400));
  }
  return std::move(reader.root);
}

}  // namespace

// The conversion of an answer while it arrives: the text read in pieces of
// `piece` bytes and written as it goes. Gives the document, or nothing when the
// value cannot become XML; a text that does not read throws json::ParseError.
std::optional<std::string> convertInPieces(std::string_view text, const char* rootName, bool indent,
                                           std::size_t piece) {
  std::string xml;
  json::XmlEventWriter writer(rootName, indent, [&xml](std::string_view part) { xml += part; });
  json::PushParser parser(writer);
  for (std::size_t at = 0; at < text.size(); at += piece) parser.feed(text.substr(at, piece));
  parser.finish();
  if (writer.failure()) return std::nullopt;
  return xml;
}

// Streamed and whole conversions give the same bytes, or fail alike.
void checkStreamed(std::string_view input, const char* rootName, bool indent,
                   const std::optional<std::string>& whole) {
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, input.size() + 1}) {
    std::optional<std::string> streamed;
    try {
      streamed = convertInPieces(input, rootName, indent, piece);
    } catch (const json::ParseError&) {
      fuzz::fail("a text the whole reader reads is refused in pieces");
    }
    FUZZ_CHECK(streamed == whole, "the streamed XML differs from the whole conversion");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const char* rootName = kRootNames[data[0] % 4];
  const bool indent = (data[0] & 0x80) == 0;
  const std::string_view input = fuzz::asText(data + 1, size - 1);
  json::Document document;
  try {
    document = json::Document::parse(input);
  } catch (const json::ParseError&) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
      try {
        (void)convertInPieces(input, rootName, indent, piece);
      } catch (const json::ParseError&) {
        continue;
      }
      fuzz::fail("a text the whole reader refuses is read in pieces");
    }
    return 0;
  }
  const json::Value& root = document.root();
  std::string xml;
  try {
    xml = json::json_to_xml(root, rootName, indent);
  } catch (const json::XmlConversionError&) {
    FUZZ_CHECK(holdsUnrepresentable(root), "a value that XML can hold is refused");
    checkStreamed(input, rootName, indent, std::nullopt);
    return 0;
  }
  checkStreamed(input, rootName, indent, xml);
  FUZZ_CHECK(!holdsUnrepresentable(root), "a value that XML cannot hold is converted");
  if (root.isNull()) {
    FUZZ_CHECK(xml.empty(), "null gives a document");
    return 0;
  }
  FUZZ_CHECK(!xml.empty(), "a value gives no document");
  const std::string file = platform::withCrLf(xml);
  for (bool namespaces : {false, true}) {
    const std::unique_ptr<Element> read = readBack(file, namespaces);
    FUZZ_CHECK(read != nullptr && read->name == rootName, "the root element's name");
    FUZZ_CHECK(read->attributes.size() == 1, "the root element's attributes");
    compare(root, *read);
  }
  return 0;
}
