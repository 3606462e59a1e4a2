#pragma once

#include "api/eracun/request_eracun.h"

namespace accbridge::eracun {

// Checks a business identifier; an accepted check is written as "200 OK".
class MethodCheckIdentifier : public ERACUN_REQUEST {
 public:
  explicit MethodCheckIdentifier(platform::HttpClient& http)
      : ERACUN_REQUEST(http, "CheckIdentifier", "api/mps/check", "POST") {}
  std::vector<std::string> getRequiredParams() const override {
    return credentialsAnd({"IdentifierType", "IdentifierValue"});
  }
  std::vector<std::string> getOptionalParams() const override { return {"CompanyBu"}; }
  void handleOutput(Answer& answer, const std::string& outputPath, const Arguments& args) override;
};

}  // namespace accbridge::eracun
