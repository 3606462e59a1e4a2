#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "api/eracun/request_eracun.h"
#include "api/exception/unsendable_value.h"
#include "text/url_encoding.h"

namespace accbridge::eracun {

// Acknowledges the import of one document; its id goes into the path too.
class MethodNotifyImport : public ERACUN_REQUEST {
 public:
  explicit MethodNotifyImport(platform::HttpClient& http)
      : ERACUN_REQUEST(http, "NotifyImport", "NotifyImport/", "POST") {}
  std::vector<std::string> getRequiredParams() const override {
    return credentialsAnd({"ElectronicId"});
  }
  std::vector<std::string> getOptionalParams() const override { return {"CompanyBu"}; }

  // "NotifyImport/" and the value after -ElectronicId as one encoded path
  // segment: the id names a document, it never steers the call elsewhere.
  // Without an id there is no path to call; this is not reported as a
  // missing parameter because the path is needed before collection starts.
  // Throws UnsendableValue for an id with a control character.
  std::string pathFor(const Arguments& args) const override {
    const auto electronicId = flagValue(args, "-ElectronicId");
    if (!electronicId) {
      throw std::runtime_error("NotifyImport needs a value after -ElectronicId to form its path");
    }
    requireSendable("-ElectronicId", *electronicId);
    return path + text::encodePathSegment(*electronicId);
  }
};

}  // namespace accbridge::eracun
