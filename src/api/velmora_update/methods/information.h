#pragma once

#include "api/velmora_update/request_velmora.h"

namespace accbridge::velmora {

// Reads the current version's type, number and file into a three-line text
// file in the system's ANSI code page, which is what the caller reads.
class MethodInformation : public VELMORA_REQUEST {
 public:
  explicit MethodInformation(platform::HttpClient& http)
      : VELMORA_REQUEST(http, "informationVersion", "informationversion", "POST") {}
  void handleOutput(Answer& answer, const std::string& outputPath, const Arguments& args) override;
};

}  // namespace accbridge::velmora
