/*
 * Takes one request through the chosen method: it sends the request, the status is checked, and
 * the same method then handles the response.
 */
#include "api/velmora_update/api_velmora.h"

#include "api/exception/exceptions.h"

namespace accbridge {

API_VELMORA::API_VELMORA(platform::HttpClient& http)
    : METHOD_PING(http), METHOD_STATUS(http), METHOD_DOWNLOAD(http), METHOD_INFORMATION(http) {
  identifier_ = "-api_velmora";
}

// The pointers refer to members of this object, so they are valid only while it lives.
std::vector<MethodBase*> API_VELMORA::getSupportedMethods() {
  return {&METHOD_PING, &METHOD_STATUS, &METHOD_DOWNLOAD, &METHOD_INFORMATION};
}

void API_VELMORA::handleRequest(Arguments& args) {
  // The cast is unchecked, so the selected method must really be a VELMORA_REQUEST.
  auto& selected = static_cast<VELMORA_REQUEST&>(getMethod(args));
  const std::string outputPath = getOutputPath(args);
  const HttpResponse response = selected.run(args);
  // Anything below 200, or from 499 up, is a failure whatever the method.
  if (response.status < 200 || response.status > 498) throw RequestFailed(response.status);
  selected.handleOutput(response, outputPath, args);
}

}  // namespace accbridge
