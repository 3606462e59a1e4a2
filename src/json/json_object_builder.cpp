#include "json/json_object_builder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdexcept>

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
  // Validating, so that bytes that are not UTF-8 (arguments are bytes on some
  // systems) stop the request instead of going out as broken JSON text. The
  // message names the member and never shows the value, which may be secret.
  rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                    rapidjson::CrtAllocator, rapidjson::kWriteValidateEncodingFlag>
      writer(buffer);
  writer.StartObject();
  for (const Member& member : members_) {
    if (!writer.Key(member.name.data(), static_cast<rapidjson::SizeType>(member.name.size()))) {
      throw std::invalid_argument("a member name is not valid UTF-8 text");
    }
    if (member.object.empty()) {
      if (!writer.String(member.text.data(),
                         static_cast<rapidjson::SizeType>(member.text.size()))) {
        throw std::invalid_argument("the value of " + member.name + " is not valid UTF-8 text");
      }
    } else {
      const std::string nested = member.object.front().toJson();
      writer.RawValue(nested.data(), nested.size(), rapidjson::kObjectType);
    }
  }
  writer.EndObject();
  return buffer.GetString();
}

}  // namespace accbridge::json
