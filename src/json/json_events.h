#pragma once

// A JSON value as a sequence of events, in document order: what a reader
// reports while the text arrives, so that an answer can be converted without
// ever being held whole. A parsed tree gives the same events through
// emitEvents, which lets one converter serve both.

#include <string_view>

#include "json/json.h"

namespace accbridge::json {

class Events {
 public:
  virtual ~Events() = default;
  virtual void null() = 0;
  virtual void boolean(bool value) = 0;
  // The number's text exactly as written.
  virtual void number(std::string_view text) = 0;
  // A string's decoded characters.
  virtual void string(std::string_view text) = 0;
  // The name of the object member whose value follows.
  virtual void key(std::string_view name) = 0;
  virtual void startObject() = 0;
  virtual void endObject() = 0;
  virtual void startArray() = 0;
  virtual void endArray() = 0;
};

// Reports `value` to `events` as a reader reports the value's text.
void emitEvents(const Value& value, Events& events);

}  // namespace accbridge::json
