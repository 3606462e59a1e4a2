/*
 * Sets up the Ping call, a GET that declares no parameters of its own.
 */
#pragma once

#include "api/eracun/request_eracun.h"

namespace accbridge::eracun {

class MethodPing : public ERACUN_REQUEST {
 public:
  explicit MethodPing(platform::HttpClient& http)
      : ERACUN_REQUEST(http, "Ping", "apis/v2/ping", "GET") {}
};

}  // namespace accbridge::eracun
