#pragma once

#include <string>
#include <utility>
#include <vector>

#include "api/request_base.h"

namespace accbridge::eracun {

// Base of the e-invoice methods: the service's base URL, and no names of its own.
class ERACUN_REQUEST : public REQUEST {
 public:
  ERACUN_REQUEST(platform::HttpClient& http, std::string name, std::string path, std::string method)
      : REQUEST(http, std::move(name),
                serviceBaseUrl("ACCBRIDGE_ERACUN_ORIGIN", ACCBRIDGE_ERACUN_ORIGIN_DEFAULT, ""),
                std::move(path), std::move(method)) {}

 protected:
  // The credentials every e-invoice call but Ping carries.
  static std::vector<std::string> credentialsAnd(std::vector<std::string> more) {
    std::vector<std::string> names{"Username", "Password", "CompanyId", "SoftwareId"};
    names.insert(names.end(), more.begin(), more.end());
    return names;
  }
};

}  // namespace accbridge::eracun
