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

#include <stdexcept>
#include <string>
#include <string_view>

#include "json/json.h"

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

}  // namespace accbridge::json
