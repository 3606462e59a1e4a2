#pragma once

#include "api/eracun/request_eracun.h"

namespace accbridge::eracun {

class MethodFiscalizationStatusSender : public ERACUN_REQUEST {
 public:
  explicit MethodFiscalizationStatusSender(platform::HttpClient& http) : ERACUN_REQUEST(http) {
    name = "FiscalizationStatusSender";
    path = "api/fiscalization/StatusOutbox";
    method = "POST";
  }
  std::vector<std::string> getRequiredParams() const override {
    return credentialsAnd({"ElectronicId"});
  }
  std::vector<std::string> getOptionalParams() const override {
    return {"CompanyBu", "MessageType", "DateFrom", "DateTo", "FiscalizationRequestId", "IsSuccess"};
  }
};

}  // namespace accbridge::eracun
