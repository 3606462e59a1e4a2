#pragma once

#include "api/request_base.h"

namespace accbridge {

// Base of the update-server methods: the server's base URL, no names of its
// own, and no headers beyond what every request carries.
class VELMORA_REQUEST : public REQUEST {
 public:
  explicit VELMORA_REQUEST(platform::HttpClient& http);

  std::vector<std::string> getRequiredParams() const override { return {}; }
  std::vector<std::string> getRequiredHeaders() const override { return {}; }
  std::vector<std::string> getOptionalParams() const override { return {}; }
  std::vector<std::string> getOptionalHeaders() const override { return {}; }

 protected:
  // The methods that write what the server sent want a plain success; the
  // service itself lets through more (up to 498). Throws RequestFailed.
  static bool isSuccess(int status) { return status >= 200 && status <= 298; }
  static void requireSuccess(int status);
};

}  // namespace accbridge
