#pragma once

#include <vector>

#include "api/velmora_update/methods/download.h"
#include "api/velmora_update/methods/information.h"
#include "api/velmora_update/methods/ping.h"
#include "api/velmora_update/methods/status.h"
#include "api/velmora_update/status_rule.h"
#include "api/web_service.h"

namespace accbridge::velmora {

// The update server. Statuses 200 to 498 go to the method's output; any other
// ends the run with RequestFailed (status_rule.h).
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
  bool acceptsStatus(int status) const override { return reachesOutput(status); }
};

}  // namespace accbridge::velmora
