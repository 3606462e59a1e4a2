#pragma once

#include "api/request_base.h"

namespace accbridge {

// Base of the e-invoice methods: the service's base URL, and no names of its own.
class ERACUN_REQUEST : public REQUEST {
 public:
  explicit ERACUN_REQUEST(platform::HttpClient& http);

  std::vector<std::string> getRequiredParams() const override { return {}; }
  std::vector<std::string> getRequiredHeaders() const override { return {}; }
  std::vector<std::string> getOptionalParams() const override { return {}; }
  std::vector<std::string> getOptionalHeaders() const override { return {}; }

 protected:
  // The credentials every e-invoice call but Ping carries.
  static std::vector<std::string> credentialsAnd(std::vector<std::string> more) {
    std::vector<std::string> names{"Username", "Password", "CompanyId", "SoftwareId"};
    names.insert(names.end(), more.begin(), more.end());
    return names;
  }
};

}  // namespace accbridge
