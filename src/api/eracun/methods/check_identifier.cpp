/*
 * Writes the fixed text "200 OK" instead of the body when the status is exactly 200; any other,
 * even 201, takes the base class's handling.
 */
#include "api/eracun/methods/check_identifier.h"

#include "platform/files/output_target.h"

namespace accbridge::eracun {

void MethodCheckIdentifier::handleOutput(Answer& answer, const std::string& outputPath,
                                         const Arguments& args) {
  if (answer.response.status == 200) {
    platform::commitText(*answer.target, "200 OK");
  } else {
    ERACUN_REQUEST::handleOutput(answer, outputPath, args);
  }
}

}  // namespace accbridge::eracun
