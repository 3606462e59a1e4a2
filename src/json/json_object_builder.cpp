#include "json/json_object_builder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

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

std::string ObjectBuilder::toJson() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  for (const Member& member : members_) {
    // Checked here rather than by the writer's own validation, which reads past
    // the end of a text that stops inside a character. Bytes that are not
    // UTF-8 (arguments are bytes on some systems) stop the request instead of
    // going out as broken JSON text; the message never shows the value, which
    // may be secret.
    if (!text::isValidUtf8(member.name)) {
      throw std::invalid_argument("a member name is not valid UTF-8 text");
    }
    writer.Key(member.name.data(), static_cast<rapidjson::SizeType>(member.name.size()));
    if (member.object.empty()) {
      if (!text::isValidUtf8(member.text)) {
        throw std::invalid_argument("the value of " + member.name + " is not valid UTF-8 text");
      }
      writer.String(member.text.data(), static_cast<rapidjson::SizeType>(member.text.size()));
    } else {
      const std::string nested = member.object.front().toJson();
      writer.RawValue(nested.data(), nested.size(), rapidjson::kObjectType);
    }
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace accbridge::json
