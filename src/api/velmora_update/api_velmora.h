#pragma once

#include "api/api_base.h"
#include "api/velmora_update/methods/download.h"
#include "api/velmora_update/methods/information.h"
#include "api/velmora_update/methods/ping.h"
#include "api/velmora_update/methods/status.h"

namespace accbridge {

// The update server. Statuses 200 to 498 go to the method's output; any other
// ends the run with RequestFailed.
class API_VELMORA : public API_BASE {
 public:
  explicit API_VELMORA(platform::HttpClient& http);
  void handleRequest(Arguments& args) override;
  std::vector<MethodBase*> getSupportedMethods() override;

  velmora::MethodPing METHOD_PING;
  velmora::MethodStatus METHOD_STATUS;
  velmora::MethodDownload METHOD_DOWNLOAD;
  velmora::MethodInformation METHOD_INFORMATION;
};

}  // namespace accbridge
