#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "api/eracun/request_eracun.h"
#include "json/json.h"

namespace accbridge::eracun {

// Sends an invoice document: the path after -file is replaced by the
// document's text before the parameters are collected.
class MethodSend : public ERACUN_REQUEST {
 public:
  // Members every send result must have; the CSV columns come from the answer itself.
  static constexpr std::array<std::string_view, 13> EXPECTED_SENT_ITEM_KEYS{
      "ElectronicId",
      "DocumentNr",
      "DocumentTypeId",
      "DocumentTypeName",
      "StatusId",
      "StatusName",
      "RecipientBusinessNumber",
      "RecipientBusinessUnit",
      "RecipientBusinessName",
      "Created",
      "Sent",
      "Modified",
      "Delivered",
  };

  explicit MethodSend(platform::HttpClient& http) : ERACUN_REQUEST(http) {
    name = "Send";
    path = "apis/v2/send";
    method = "POST";
  }
  std::vector<std::string> getRequiredParams() const override {
    return {"file", "Username", "Password", "CompanyId", "SoftwareId"};
  }
  std::vector<std::string> getOptionalParams() const override { return {"CompanyBu"}; }
  HttpResponse run(Arguments& args) override;
  void handleOutput(const HttpResponse& response, const std::string& outputPath,
                    const Arguments& args) override;
  // The parsed answer when it has status 200 and the expected shape, nothing
  // otherwise. Throws json::ParseError when a 200 body is not JSON.
  std::optional<json::Document> validateResponse(const HttpResponse& response) const;
};

// Reads the document for upload: strict UTF-8, CR LF and lone CR turned into
// LF, a leading byte-order mark kept. Nothing when the file cannot be read or
// is not valid UTF-8.
std::optional<std::string> readDocumentForUpload(const std::string& path);

}  // namespace accbridge::eracun
