#pragma once

#include "api/eracun/request_eracun.h"

namespace accbridge::eracun {

// Sends an invoice document: the path after -file is replaced by the
// document's text before the parameters are collected.
class MethodSend : public ERACUN_REQUEST {
 public:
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
};

// Reads the document for upload: strict UTF-8, CR LF and lone CR turned into
// LF, a leading byte-order mark kept. Nothing when the file cannot be read or
// is not valid UTF-8.
std::optional<std::string> readDocumentForUpload(const std::string& path);

}  // namespace accbridge::eracun
