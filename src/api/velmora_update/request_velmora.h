#pragma once

#include <string>
#include <utility>

#include "api/exception/exceptions.h"
#include "api/request_base.h"
#include "api/velmora_update/status_rule.h"

namespace accbridge::velmora {

// Base of the update-server methods: the server's base URL, no names of its
// own, and no headers beyond what every request carries.
class VELMORA_REQUEST : public REQUEST {
 public:
  VELMORA_REQUEST(platform::HttpClient& http, std::string name, std::string path,
                  std::string method)
      : REQUEST(http, std::move(name),
                serviceBaseUrl("ACCBRIDGE_VELMORA_ORIGIN", ACCBRIDGE_VELMORA_ORIGIN_DEFAULT,
                               "/velmora_update/api/v1"),
                std::move(path), std::move(method)) {}

 protected:
  // The methods that write what the server sent want a plain success
  // (status_rule.h); the service itself lets through more.
  static void requireSuccess(int status) {
    if (!isSuccess(status)) throw RequestFailed(status);
  }
};

}  // namespace accbridge::velmora
