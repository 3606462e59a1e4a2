#pragma once

#include "api/request_base.h"

namespace accbridge {

// Base of the bank-data methods: the service's base URL, the credentials every
// method sends, a fresh request identifier on every call, and the answer
// written as an XML document.
class EPLATI_REQUEST : public REQUEST {
 public:
  explicit EPLATI_REQUEST(platform::HttpClient& http);

  std::vector<std::string> getRequiredParams() const override {
    return {"username", "password", "companyId", "softwareId"};
  }
  std::vector<std::string> getRequiredHeaders() const override { return {}; }
  std::vector<std::string> getOptionalParams() const override { return {"debtorAccount"}; }
  std::vector<std::string> getOptionalHeaders() const override { return {}; }

  HttpResponse get(Headers headers) override;
  HttpResponse post(Headers headers, const json::ObjectBuilder& body) override;
  // The JSON answer as an XML document whose root element is named after
  // `path`. Throws ResponseCouldNotBeParsedToJSON, ResponseCouldNotBeParsedToXML,
  // RequestCompletedWithEmptyResponse or ResponseWriterFailed; all but the
  // last leave the output path untouched.
  void handleOutput(const HttpResponse& output, const std::string& outputPath,
                    const Arguments& args) override;

 protected:
  // The list of this base followed by a method's own names.
  static std::vector<std::string> extended(std::vector<std::string> base,
                                           const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  }
};

}  // namespace accbridge
