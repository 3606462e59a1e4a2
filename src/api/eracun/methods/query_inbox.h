#pragma once

#include "api/eracun/request_eracun.h"

namespace accbridge::eracun {

class MethodQueryInbox : public ERACUN_REQUEST {
 public:
  explicit MethodQueryInbox(platform::HttpClient& http) : ERACUN_REQUEST(http) {
    name = "QueryInbox";
    path = "apis/v2/queryinbox";
    method = "POST";
  }
  std::vector<std::string> getRequiredParams() const override { return credentialsAnd({}); }
  std::vector<std::string> getOptionalParams() const override {
    return {"CompanyBu", "ElectronicId", "From", "To", "StatusId"};
  }
};

}  // namespace accbridge::eracun
