#pragma once

#include <string>

#include "api/velmora_update/request_velmora.h"
#include "platform/system/console.h"

namespace accbridge::velmora {

// Tells whether the update server answers: its status goes to standard
// output, and no file is written.
class MethodPing : public VELMORA_REQUEST {
 public:
  explicit MethodPing(platform::HttpClient& http) : VELMORA_REQUEST(http, "ping", "ping", "GET") {}
  void handleOutput(Answer& answer, const std::string& /*outputPath*/,
                    const Arguments& /*args*/) override {
    platform::printLine(std::to_string(answer.response.status));
  }
  // Writes no file, so there is nothing to prepare.
  void prepareOutput(Answer& /*answer*/, const std::string& /*outputPath*/) const override {}
};

}  // namespace accbridge::velmora
