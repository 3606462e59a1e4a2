#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "api/eracun/request_eracun.h"
#include "json/json.h"

namespace accbridge::eracun {

class MethodQueryInbox : public ERACUN_REQUEST {
 public:
  // Members every inbox item must have; the CSV columns come from the answer itself.
  static constexpr std::array<std::string_view, 13> EXPECTED_INBOX_ITEM_KEYS{
      "ElectronicId",
      "DocumentNr",
      "DocumentTypeId",
      "DocumentTypeName",
      "StatusId",
      "StatusName",
      "SenderBusinessNumber",
      "SenderBusinessUnit",
      "SenderBusinessName",
      "Updated",
      "Sent",
      "Delivered",
      "Imported",
  };

  explicit MethodQueryInbox(platform::HttpClient& http) : ERACUN_REQUEST(http) {
    name = "QueryInbox";
    path = "apis/v2/queryinbox";
    method = "POST";
  }
  std::vector<std::string> getRequiredParams() const override { return credentialsAnd({}); }
  std::vector<std::string> getOptionalParams() const override {
    return {"CompanyBu", "ElectronicId", "From", "To", "StatusId"};
  }
  void handleOutput(const HttpResponse& response, const std::string& outputPath,
                    const Arguments& args) override;
  // The parsed answer when it has status 200 and the expected shape, nothing
  // otherwise. Throws json::ParseError when a 200 body is not JSON.
  std::optional<json::Document> validateResponse(const HttpResponse& response) const;
};

}  // namespace accbridge::eracun
