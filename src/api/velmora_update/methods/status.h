#pragma once

#include "api/velmora_update/request_velmora.h"

namespace accbridge::velmora {

// Sends the caller's version and OIB; the server's answer is written as text.
class MethodStatus : public VELMORA_REQUEST {
 public:
  explicit MethodStatus(platform::HttpClient& http)
      : VELMORA_REQUEST(http, "status", "status", "POST") {}
  std::vector<std::string> getRequiredParams() const override { return {"version", "oib"}; }
};

}  // namespace accbridge::velmora
