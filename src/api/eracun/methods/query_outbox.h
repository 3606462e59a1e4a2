#pragma once

#include "api/eracun/request_eracun.h"

namespace accbridge::eracun {

class MethodQueryOutbox : public ERACUN_REQUEST {
 public:
  explicit MethodQueryOutbox(platform::HttpClient& http) : ERACUN_REQUEST(http) {
    name = "QueryOutbox";
    path = "apis/v2/queryoutbox";
    method = "POST";
  }
  std::vector<std::string> getRequiredParams() const override { return credentialsAnd({}); }
  std::vector<std::string> getOptionalParams() const override {
    return {"CompanyBu", "ElectronicId", "From", "To", "StatusId", "InvoiceYear", "InvoiceNumber"};
  }
};

}  // namespace accbridge::eracun
