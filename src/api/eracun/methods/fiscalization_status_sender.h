#pragma once

#include <optional>

#include "api/eracun/request_eracun.h"
#include "json/json.h"

namespace accbridge::eracun {

// Reads the fiscalization messages of a document; the first entry's messages
// are written as CSV.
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
    return {"CompanyBu", "MessageType", "DateFrom", "DateTo", "FiscalizationRequestId",
            "IsSuccess"};
  }
  void handleOutput(const HttpResponse& response, const std::string& outputPath,
                    const Arguments& args) override;
  // The parsed answer when it has status 200 and the expected shape, nothing
  // otherwise. Throws json::ParseError when a 200 body is not JSON.
  std::optional<json::Document> validateResponse(const HttpResponse& response) const;
};

}  // namespace accbridge::eracun
