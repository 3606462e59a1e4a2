#pragma once

// How a JSON value becomes text in our output files. Strings stand as they
// are; numbers keep every digit of an integer and give other numbers in the
// shortest form that reads back as the same double; true, false and null read
// True, False and None; arrays and objects are written in a bracketed form in
// which strings are quoted and escaped, e.g. {'x': [1, None, True, 'q']}.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "json/json_events.h"

namespace accbridge {

// The text form of a value at top level.
std::string jsonValueText(const json::Value& value);
// The form of a value inside an array or an object (strings quoted).
std::string jsonNestedText(const json::Value& value);
// A CSV cell: the text form, except that null gives an empty cell.
std::string csvCellText(const json::Value& value);

// Builds the nested form of one value from its events.
class NestedTextBuilder : public json::Events {
 public:
  // The text built so far; complete once the value's last event is in.
  std::string& text() { return out_; }
  void clear();

  void null() override;
  void boolean(bool value) override;
  void number(std::string_view text) override;
  void string(std::string_view text) override;
  void key(std::string_view name) override;
  void startObject() override;
  void endObject() override;
  void startArray() override;
  void endArray() override;

 private:
  // Before a value: the separator when it follows another in an array.
  void beforeValue();

  std::string out_;
  // For each open container: whether it holds an element yet. Object members
  // are separated before their names, so their values are not.
  std::vector<bool> filled_;
  bool afterKey_ = false;
};

// A JSON number's text as we write it: integers digit for digit, others as
// the shortest round-tripping double (100.0, 1e-05, 1e+16, inf).
std::string jsonNumberText(std::string_view number);
// The same text appended to `out`.
void appendJsonNumberText(std::string& out, std::string_view number);
// The same text: `number` itself when it stands as written (most integers),
// else made in `storage`.
std::string_view jsonNumberText(std::string_view number, std::string& storage);

}  // namespace accbridge
