#include "json/json_to_xml.h"

#include <cstdint>

#include "json/json_events.h"
#include "text/utf8.h"

namespace accbridge::json {

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

struct Range {
  char32_t first;
  char32_t last;
};

template <std::size_t N>
bool inRanges(char32_t c, const Range (&ranges)[N]) {
  for (const Range& range : ranges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// Letters that every XML 1.0 reader takes in a name. The fifth edition of
// XML 1.0 allows far more (currency signs, most of Unicode), but readers built
// on the older tables refuse those, and a document must open everywhere. So
// names outside ASCII count only with Latin, Greek and Cyrillic letters, which
// all editions share; any other name is kept in a name attribute instead.
constexpr Range kNonAsciiNameStart[] = {
    {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x00FF}, {0x0100, 0x0131}, {0x0134, 0x013E},
    {0x0141, 0x0148}, {0x014A, 0x017E}, {0x0180, 0x01C3}, {0x01CD, 0x01F0}, {0x01F4, 0x01F5},
    {0x01FA, 0x0217}, {0x0250, 0x02A8}, {0x02BB, 0x02C1}, {0x0386, 0x0386}, {0x0388, 0x038A},
    {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x03CE}, {0x03D0, 0x03D6}, {0x03DA, 0x03DA},
    {0x03DC, 0x03DC}, {0x03DE, 0x03DE}, {0x03E0, 0x03E0}, {0x03E2, 0x03F3}, {0x0401, 0x040C},
    {0x040E, 0x044F}, {0x0451, 0x045C}, {0x045E, 0x0481}, {0x0490, 0x04C4}, {0x04C7, 0x04C8},
    {0x04CB, 0x04CC}, {0x04D0, 0x04EB}, {0x04EE, 0x04F5}, {0x04F8, 0x04F9},
};
// Combining marks and extenders that may follow the first letter.
constexpr Range kNonAsciiNameMore[] = {
    {0x00B7, 0x00B7}, {0x02D0, 0x02D1}, {0x0300, 0x0345},
    {0x0360, 0x0361}, {0x0387, 0x0387}, {0x0483, 0x0486},
};

bool isAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isNameStart(char32_t c) {
  return isAsciiLetter(c) || c == '_' || inRanges(c, kNonAsciiNameStart);
}

bool isNameChar(char32_t c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         inRanges(c, kNonAsciiNameMore);
}

// The characters XML 1.0 can hold, as text or as a character reference.
bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Walks UTF-8 text code point by code point. The JSON reader checks the
// encoding of the document, but an escaped lone surrogate (\udc00) reaches us
// encoded as if it were a character, so every string is decoded strictly here.
class CodePoints {
 public:
  explicit CodePoints(std::string_view text) : text_(text) {}

  // The next code point, with `bytes` its encoded form; false at the end.
  bool next(char32_t& c, std::string_view& bytes) {
    if (position_ >= text_.size()) return false;
    const auto sequence = text::decodeUtf8At(text_, position_);
    if (!sequence) throw XmlConversionError("a string is not valid UTF-8");
    c = sequence->codePoint;
    bytes = text_.substr(position_, sequence->length);
    position_ += sequence->length;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Names with a colon are left out on purpose: readers that handle namespaces
// would take the part before it for an undeclared prefix.
bool isElementName(std::string_view name) {
  CodePoints points(name);
  char32_t c = 0;
  std::string_view bytes;
  bool first = true;
  while (points.next(c, bytes)) {
    if (first ? !isNameStart(c) : !isNameChar(c)) return false;
    first = false;
  }
  return !first;
}

void charReference(std::string& out, char32_t c) {
  out += "&#";
  out += std::to_string(static_cast<std::uint32_t>(c));
  out += ';';
}

// Escapes text for element content, or for a double-quoted attribute value.
// Line breaks always go out as character references: readers turn a raw CR LF
// into LF, and the file's line ends are rewritten on the way out, so only a
// reference brings back exactly the characters of the JSON string. It also
// keeps one element per line.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
  CodePoints points(text);
  char32_t c = 0;
  std::string_view bytes;
  while (points.next(c, bytes)) {
    if (!isXmlChar(c)) {
      throw XmlConversionError("a string holds the code point " +
                               std::to_string(static_cast<std::uint32_t>(c)) +
                               ", which XML cannot hold");
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\r':
      case '\n':
        charReference(out, c);
        break;
      case '\t':
        if (attribute) {
          charReference(out, c);  // attribute values turn a raw tab into a space
        } else {
          out += '\t';
        }
        break;
      default:
        out.append(bytes);
    }
  }
}

}  // namespace

// A container's start tag stays open until its first child or its end shows
// whether it is empty (written as <x type="list"/>).
struct XmlEventWriter::Frame {
  std::string tag;
  bool array = false;
  bool hasChildren = false;
};

XmlEventWriter::XmlEventWriter(std::string rootName, bool indent, Output output)
    : rootName_(std::move(rootName)), indent_(indent), output_(std::move(output)) {}

XmlEventWriter::~XmlEventWriter() = default;

void XmlEventWriter::null() { scalar("null", std::nullopt, nullptr); }

void XmlEventWriter::boolean(bool value) { scalar("bool", std::nullopt, value ? "true" : "false"); }

void XmlEventWriter::number(std::string_view text) {
  const bool integer = text.find_first_of(".eE") == std::string_view::npos;
  scalar(integer ? "int" : "float", text, nullptr);
}

void XmlEventWriter::string(std::string_view text) { scalar("str", text, nullptr); }

void XmlEventWriter::key(std::string_view name) { pendingName_.assign(name); }

void XmlEventWriter::startObject() { open("dict", false); }
void XmlEventWriter::startArray() { open("list", true); }
void XmlEventWriter::endObject() { close(); }
void XmlEventWriter::endArray() { close(); }

bool XmlEventWriter::guard() {
  if (failure_ || done_) return false;
  return true;
}

// The element's start tag up to its type, at its indentation; gives the tag.
std::string XmlEventWriter::startTag(const char* type) {
  std::string_view name = rootName_;
  if (!frames_.empty()) {
    Frame& parent = frames_.back();
    if (!parent.hasChildren) {
      parent.hasChildren = true;
      out_ += '>';
      lineEnd();
    }
    name = parent.array ? std::string_view("item") : std::string_view(pendingName_);
  } else {
    out_.append(kDeclaration);
    lineEnd();
  }
  if (indent_) out_.append(2 * frames_.size(), ' ');
  const bool named = isElementName(name);
  std::string tag(named ? name : std::string_view("key"));
  out_ += '<';
  out_ += tag;
  if (!named) {
    out_ += R"( name=")";
    appendEscaped(out_, name, true);
    out_ += '"';
  }
  out_ += R"( type=")";
  out_ += type;
  out_ += '"';
  return tag;
}

void XmlEventWriter::scalar(const char* type, std::optional<std::string_view> text,
                            const char* word) {
  if (!guard()) return;
  try {
    if (frames_.empty() && std::string_view(type) == "null") {
      done_ = true;  // a null answer has no document
      return;
    }
    const std::string tag = startTag(type);
    if (!text && word == nullptr) {
      out_ += "/>";
    } else {
      out_ += '>';
      if (word != nullptr) {
        out_ += word;
      } else {
        appendEscaped(out_, *text, false);
      }
      closeTag(tag);
    }
    lineEnd();
    wrote_ = true;
    if (frames_.empty()) done_ = true;
    flush();
  } catch (const XmlConversionError& error) {
    failure_ = error.what();
  }
}

void XmlEventWriter::open(const char* type, bool array) {
  if (!guard()) return;
  try {
    Frame frame;
    frame.tag = startTag(type);
    frame.array = array;
    frames_.push_back(std::move(frame));
    wrote_ = true;
  } catch (const XmlConversionError& error) {
    failure_ = error.what();
  }
}

void XmlEventWriter::close() {
  if (!guard()) return;
  const Frame frame = std::move(frames_.back());
  frames_.pop_back();
  if (!frame.hasChildren) {
    out_ += "/>";
  } else {
    if (indent_) out_.append(2 * frames_.size(), ' ');
    closeTag(frame.tag);
  }
  lineEnd();
  if (frames_.empty()) done_ = true;
  flush();
}

void XmlEventWriter::closeTag(std::string_view tag) {
  out_ += "</";
  out_.append(tag);
  out_ += '>';
}

void XmlEventWriter::lineEnd() {
  if (indent_) out_ += '\n';
}

// Pieces go out once they are large enough to be worth a call, and at the end.
void XmlEventWriter::flush() {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  if (out_.size() < kPiece && !done_) return;
  if (!out_.empty()) output_(out_);
  out_.clear();
}

namespace {}  // namespace

std::string json_to_xml(const Value& value, std::string_view rootName, bool indent) {
  std::string document;
  XmlEventWriter writer(std::string(rootName), indent,
                        [&document](std::string_view piece) { document.append(piece); });
  emitEvents(value, writer);
  if (writer.failure()) throw XmlConversionError(*writer.failure());
  return document;
}

}  // namespace accbridge::json
