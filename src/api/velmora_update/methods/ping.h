#pragma once

#include "api/velmora_update/request_velmora.h"

namespace accbridge::velmora {

// Tells whether the update server answers: its status goes to standard
// output, and no file is written.
class MethodPing : public VELMORA_REQUEST {
 public:
  explicit MethodPing(platform::HttpClient& http) : VELMORA_REQUEST(http) {
    name = "ping";
    path = "ping";
    method = "GET";
  }
  void handleOutput(const HttpResponse& response, const std::string& outputPath,
                    const Arguments& args) override;
};

}  // namespace accbridge::velmora
