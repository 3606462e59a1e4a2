/*
 * Carries one bank-data request from the arguments to its output. The method and the output path
 * are both settled before run is called, so a bad selection throws first. The answer must then
 * pass the status check before handleOutput sees it.
 */
#include "api/eplati/api_eplati.h"

#include "api/exception/exceptions.h"

namespace accbridge {

API_EPLATI::API_EPLATI(platform::HttpClient& http)
    : METHOD_GET_ACCOUNTS(http),
      METHOD_GET_BANK_STATEMENTS(http),
      METHOD_GET_TRANSACTIONS(http),
      METHOD_GET_CONSENTS(http),
      METHOD_GET_CONSENT_URL(http) {
  identifier_ = "-api_eplati";
}

std::vector<MethodBase*> API_EPLATI::getSupportedMethods() {
  return {&METHOD_GET_ACCOUNTS, &METHOD_GET_BANK_STATEMENTS, &METHOD_GET_TRANSACTIONS,
          &METHOD_GET_CONSENTS, &METHOD_GET_CONSENT_URL};
}

void API_EPLATI::handleRequest(Arguments& args) {
  auto& selected = static_cast<REQUEST&>(getMethod(args));
  const std::string outputPath = getOutputPath(args);
  const HttpResponse response = selected.run(args);
  // 204 fails here too, although it is a 2xx status.
  if (response.status < 200 || response.status > 203) throw RequestFailed(response.status);
  selected.handleOutput(response, outputPath, args);
}

}  // namespace accbridge
