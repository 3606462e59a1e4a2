#include "json/json_object_builder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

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
    writer.Key(member.name.data(), static_cast<rapidjson::SizeType>(member.name.size()));
    if (member.object.empty()) {
      writer.String(member.text.data(), static_cast<rapidjson::SizeType>(member.text.size()));
    } else {
      const std::string nested = member.object.front().toJson();
      writer.RawValue(nested.data(), nested.size(), rapidjson::kObjectType);
    }
  }
  writer.EndObject();
  return buffer.GetString();
}

}  // namespace accbridge::json
