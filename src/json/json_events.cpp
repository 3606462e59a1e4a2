/*
 * Walks a parsed tree depth first and reports it as events, calling itself for each child, so the
 * call depth grows with the nesting.
 */
#include "json/json_events.h"

namespace accbridge::json {

void emitEvents(const Value& value, Events& events) {
  switch (value.kind()) {
    case Kind::Null:
      events.null();
      return;
    case Kind::False:
    case Kind::True:
      events.boolean(value.kind() == Kind::True);
      return;
    case Kind::Number:
      events.number(value.text());
      return;
    case Kind::String:
      events.string(value.text());
      return;
    case Kind::Array:
      events.startArray();
      for (const Value& element : value.children()) emitEvents(element, events);
      events.endArray();
      return;
    case Kind::Object:
      events.startObject();
      // For {"a":[1]} the calls are startObject, key a, startArray, number 1, endArray, endObject.
      // Duplicate names are each reported.
      for (const Value& member : value.children()) {
        events.key(member.name());
        emitEvents(member, events);
      }
      events.endObject();
      return;
  }
}

}  // namespace accbridge::json
