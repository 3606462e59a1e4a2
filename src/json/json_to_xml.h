#pragma once

// JSON to XML, in the one shape the calling application reads:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <root type="dict">
//     <member type="str">text</member>
//     <list type="list">
//       <item type="int">1</item>
//     </list>
//     <key name="not a name" type="null"/>
//   </root>
//
// Object members become elements named after the member; a member name that
// is not a safe XML element name becomes <key name="...">. Array elements
// become <item> elements. Every element carries its JSON type: dict, list,
// str, int, float, bool or null. Strings are escaped text, numbers keep their
// JSON text, booleans are "true" and "false", null and empty containers are
// empty elements.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "json/json_events.h"

namespace accbridge::json {

// The value holds something that XML 1.0 cannot carry (a control character, a
// non-character, a broken encoding), in a string or in a member name.
class XmlConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The XML document for `value` with its root element named `rootName`; with
// `indent`, one element per line and two spaces per level. A null value has no
// document: the result is then empty. Throws XmlConversionError.
std::string json_to_xml(const Value& value, std::string_view rootName, bool indent);

// The same conversion from a value's events, so that an answer becomes XML
// while it arrives. The document goes to `output` in pieces; nothing is
// written for a null value. A value that XML cannot carry stops the writing
// and is kept as failure(); whatever went out before it is of no use then.
class XmlEventWriter : public Events {
 public:
  using Output = std::function<void(std::string_view)>;
  XmlEventWriter(std::string rootName, bool indent, Output output);
  ~XmlEventWriter() override;
  XmlEventWriter(const XmlEventWriter&) = delete;
  XmlEventWriter& operator=(const XmlEventWriter&) = delete;

  void null() override;
  void boolean(bool value) override;
  void number(std::string_view text) override;
  void string(std::string_view text) override;
  void key(std::string_view name) override;
  void startObject() override;
  void endObject() override;
  void startArray() override;
  void endArray() override;

  // True once a document was begun: false for a null value.
  bool wroteDocument() const { return wrote_; }
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  struct Frame;
  bool guard();
  std::string startTag(const char* type);
  void scalar(const char* type, std::optional<std::string_view> text, const char* word);
  void open(const char* type, bool array);
  void close();
  void closeTag(std::string_view tag);
  void lineEnd();
  void flush();

  std::string rootName_;
  bool indent_;
  Output output_;
  std::vector<Frame> frames_;
  std::string pendingName_;
  std::string out_;
  bool wrote_ = false;
  bool done_ = false;
  std::optional<std::string> failure_;
};

}  // namespace accbridge::json
