/*
 * Sets up a POST that needs an ElectronicId besides the credentials; deriving from ERACUN_REQUEST
 * directly, it gets no CSV conversion of its answer.
 */
#pragma once

#include "api/eracun/request_eracun.h"

namespace accbridge::eracun {

class MethodReceive : public ERACUN_REQUEST {
 public:
  explicit MethodReceive(platform::HttpClient& http)
      : ERACUN_REQUEST(http, "Receive", "apis/v2/receive", "POST") {}
  std::vector<std::string> getRequiredParams() const override {
    return credentialsAnd({"ElectronicId"});
  }
  std::vector<std::string> getOptionalParams() const override { return {"CompanyBu"}; }
};

}  // namespace accbridge::eracun
