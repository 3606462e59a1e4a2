#include "json/json_object_builder.h"

#include <stdexcept>

#include "text/utf8.h"

namespace accbridge::json {

ObjectBuilder::Member& ObjectBuilder::slot(const std::string& name) {
  for (Member& member : members_) {
    if (member.name == name) return member;
  }
  Member& member = members_.emplace_back();
  member.name = name;
  return member;
}

void ObjectBuilder::setString(const std::string& name, std::string value) {
  Member& member = slot(name);
  member.object.clear();
  member.text = std::move(value);
}

void ObjectBuilder::setObject(const std::string& name, ObjectBuilder value) {
  Member& member = slot(name);
  member.text.clear();
  member.object.clear();
  member.object.push_back(std::move(value));
}

namespace {

// A JSON string of valid UTF-8 text: the quote, the backslash and the control
// characters escaped, everything else (letters outside ASCII included) as it is.
void appendString(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string ObjectBuilder::toJson() const {
  std::string out = "{";
  for (const Member& member : members_) {
    // Bytes that are not UTF-8 (arguments are bytes on some systems) stop the
    // request instead of going out as broken JSON text; the message never
    // shows the value, which may be secret.
    if (!text::isValidUtf8(member.name)) {
      throw std::invalid_argument("a member name is not valid UTF-8 text");
    }
    if (out.size() > 1) out += ',';
    appendString(out, member.name);
    out += ':';
    if (member.object.empty()) {
      if (!text::isValidUtf8(member.text)) {
        throw std::invalid_argument("the value of " + member.name + " is not valid UTF-8 text");
      }
      appendString(out, member.text);
    } else {
      out += member.object.front().toJson();
    }
  }
  out += '}';
  return out;
}

}  // namespace accbridge::json
