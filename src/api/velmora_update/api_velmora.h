#pragma once

#include <vector>

#include "api/velmora_update/methods/download.h"
#include "api/velmora_update/methods/information.h"
#include "api/velmora_update/methods/ping.h"
#include "api/velmora_update/methods/status.h"
#include "api/web_service.h"

namespace accbridge::velmora {

// The update server. Statuses 200 to 498 go to the method's output; any other
// ends the run with RequestFailed.
class API_VELMORA : public WebService {
 public:
  explicit API_VELMORA(platform::HttpClient& http)
      : WebService("-api_velmora"),
        METHOD_PING(http),
        METHOD_STATUS(http),
        METHOD_DOWNLOAD(http),
        METHOD_INFORMATION(http) {}

  std::vector<REQUEST*> getSupportedMethods() override {
    return {&METHOD_PING, &METHOD_STATUS, &METHOD_DOWNLOAD, &METHOD_INFORMATION};
  }

  MethodPing METHOD_PING;
  MethodStatus METHOD_STATUS;
  MethodDownload METHOD_DOWNLOAD;
  MethodInformation METHOD_INFORMATION;

 protected:
  // Anything below 200, or from 499 up, is a failure whatever the method.
  void checkStatus(int status) const override {
    if (status < 200 || status > 498) throw RequestFailed(status);
  }
};

}  // namespace accbridge::velmora
