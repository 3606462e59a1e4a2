#pragma once

#include <string>
#include <utility>
#include <vector>

#include "api/request_base.h"

namespace accbridge::eplati {

// Base of the bank-data methods: the service's base URL, the credentials every
// method sends, account numbers sent as {"iban": ...}, a fresh request
// identifier on every call, and the answer written as an XML document.
class EPLATI_REQUEST : public REQUEST {
 public:
  EPLATI_REQUEST(platform::HttpClient& http, std::string name, std::string path);

  std::vector<std::string> getRequiredParams() const override {
    return {"username", "password", "companyId", "softwareId"};
  }
  std::vector<std::string> getOptionalParams() const override { return {"debtorAccount"}; }

  // Converts an accepted answer to XML while it arrives (see XmlAnswerSink).
  // Throws ResponseWriterFailed, before anything is sent, for an output that
  // cannot be written.
  Answer run(Arguments& args, const std::string& outputPath) override;
  // The JSON answer as an XML document whose root element is named after
  // `path`. Throws ResponseCouldNotBeParsedToJSON, ResponseCouldNotBeParsedToXML,
  // RequestCompletedWithEmptyResponse or ResponseWriterFailed; all but the
  // last leave the output path untouched.
  void handleOutput(Answer& answer, const std::string& outputPath, const Arguments& args) override;

 protected:
  void prepareWritableOutput(Answer& answer, const std::string& outputPath) const;
  platform::HttpRequest get(std::string url, Headers headers) const override;
  platform::HttpRequest post(std::string url, Headers headers,
                             const json::ObjectBuilder& body) const override;
  void setParameter(json::ObjectBuilder& body, const std::string& name,
                    std::string value) const override;

  // The list of this base followed by a method's own names.
  static std::vector<std::string> extended(std::vector<std::string> base,
                                           const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  }
};

}  // namespace accbridge::eplati
