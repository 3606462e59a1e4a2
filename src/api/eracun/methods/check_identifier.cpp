#include "api/eracun/methods/check_identifier.h"

#include "platform/files.h"

namespace accbridge::eracun {

void MethodCheckIdentifier::handleOutput(Answer& answer, const std::string& outputPath,
                                         const Arguments& args) {
  if (answer.response.status == 200) {
    handleOutputSuccess(outputPath);
  } else {
    ERACUN_REQUEST::handleOutput(answer, outputPath, args);
  }
}

void MethodCheckIdentifier::handleOutputSuccess(const std::string& outputPath) {
  platform::writeTextFile(platform::pathFromUtf8(outputPath), "200 OK");
}

}  // namespace accbridge::eracun
