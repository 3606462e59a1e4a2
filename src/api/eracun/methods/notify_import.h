#pragma once

#include "api/eracun/request_eracun.h"

namespace accbridge::eracun {

// Acknowledges the import of one document; its id goes into the path too.
class MethodNotifyImport : public ERACUN_REQUEST {
 public:
  explicit MethodNotifyImport(platform::HttpClient& http) : ERACUN_REQUEST(http) {
    name = "NotifyImport";
    path = "NotifyImport/";
    method = "POST";
  }
  std::vector<std::string> getRequiredParams() const override {
    return credentialsAnd({"ElectronicId"});
  }
  std::vector<std::string> getOptionalParams() const override { return {"CompanyBu"}; }
  HttpResponse run(Arguments& args) override;
};

}  // namespace accbridge::eracun
