/*
 * Ties the e-invoice methods to one HTTP client and handles a call in three steps: select the
 * method, run it, then let that same method write its response.
 */
#include "api/eracun/api_eracun.h"

namespace accbridge {

API_ERACUN::API_ERACUN(platform::HttpClient& http)
    : METHOD_PING(http),
      METHOD_RECEIVE(http),
      METHOD_QUERY_INBOX(http),
      METHOD_QUERY_OUTBOX(http),
      METHOD_SEND(http),
      METHOD_NOTIFY_IMPORT(http),
      METHOD_CHECK_IDENTIFIER(http),
      METHOD_FISCALIZATION_STATUS_SENDER(http) {
  identifier_ = "-api_eracun";
}

std::vector<MethodBase*> API_ERACUN::getSupportedMethods() {
  return {&METHOD_PING,
          &METHOD_QUERY_OUTBOX,
          &METHOD_QUERY_INBOX,
          &METHOD_SEND,
          &METHOD_RECEIVE,
          &METHOD_NOTIFY_IMPORT,
          &METHOD_CHECK_IDENTIFIER,
          &METHOD_FISCALIZATION_STATUS_SENDER};
}

void API_ERACUN::handleRequest(Arguments& args) {
  auto& selected = static_cast<REQUEST&>(getMethod(args));
  // Taken before run(), because a method may rewrite args while it runs, as Send does with its
  // -file pair.
  const std::string outputPath = getOutputPath(args);
  const HttpResponse response = selected.run(args);
  selected.handleOutput(response, outputPath, args);
}

}  // namespace accbridge
