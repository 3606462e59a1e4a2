#pragma once

// An ordered JSON object of string members and nested objects, as request
// bodies need: members keep the order in which they were first set.

#include <string>
#include <vector>

namespace accbridge::json {

class ObjectBuilder {
 public:
  // Setting a name that is already present replaces its value in place.
  void setString(const std::string& name, std::string value);
  void setObject(const std::string& name, ObjectBuilder value);

  bool empty() const { return members_.empty(); }
  // Compact JSON text in UTF-8; characters outside ASCII are written as they are.
  // Throws std::invalid_argument when a name or a text is not valid UTF-8.
  std::string toJson() const;

 private:
  struct Member;
  Member& slot(const std::string& name);
  std::vector<Member> members_;
};

struct ObjectBuilder::Member {
  std::string name;
  std::string text;
  std::vector<ObjectBuilder> object;  // holds one element when the value is an object
};

}  // namespace accbridge::json
