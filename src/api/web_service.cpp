/*
 * Carries one request from method selection to output, checking the answer's status before the
 * method handles it.
 */
#include "api/web_service.h"

namespace accbridge {

void WebService::handleRequest(Arguments& args) {
  REQUEST& selected = getMethod(args);
  const std::string outputPath = getOutputPath(args);
  Answer answer = selected.run(args, outputPath);
  checkStatus(answer.response.status);
  selected.handleOutput(answer, outputPath, args);
}

}  // namespace accbridge
