/*
 * Turns the server's JSON answer into labelled lines of text and commits them to the answer's
 * prepared target. The status and the shape of the JSON are checked first, so a failure there
 * throws before anything is committed.
 */
#include "api/velmora_update/methods/information.h"

#include <stdexcept>

#include "api/request_base.h"
#include "api/utils/json_text_form.h"
#include "platform/files/files.h"
#include "platform/system/charset.h"

namespace accbridge::velmora {

namespace {

// Only absence is an error: a member that is present but null passes and is later written as None.
// The reference points into the parsed tree, so the document must outlive it.
const json::Value& member(const json::Value& answer, const char* name) {
  const json::Value* value = answer.find(name);
  if (value == nullptr) {
    throw std::runtime_error(std::string("the version information has no \"") + name + "\"");
  }
  return *value;
}

}  // namespace

void MethodInformation::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                                     const Arguments& /*args*/) {
  requireSuccess(answer.response.status);
  const json::Document document = responseJson(answer.response);
  const json::Value& information = document.root();
  if (!information.isObject()) {
    throw std::runtime_error("the version information is not a JSON object");
  }
  const json::Value& type = member(information, "type");
  const json::Value& number = member(information, "number");
  const json::Value& fileName = member(information, "file");
  // A type of "A" and a number of 7 give "TYPE:A", then "NUMBER:7"; no line break follows the file
  // name.
  const std::string text = "TYPE:" + jsonValueText(type) + "\nNUMBER:" + jsonValueText(number) +
                           "\nFILE:" + jsonValueText(fileName);

  // A character that the code page lacks leaves the file empty rather than
  // leaving an older version's information in place.
  std::string encoded;
  try {
    encoded = platform::encodeAnsi(platform::withCrLf(text));
  } catch (const platform::CharsetError&) {
    answer.target->commit(nullptr, {});
    throw;
  }
  answer.target->commit(nullptr, encoded);
}

}  // namespace accbridge::velmora
