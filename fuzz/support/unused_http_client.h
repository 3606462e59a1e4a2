#pragma once

#include "platform/http/http_client.h"
#include "support/fuzz_support.h"

namespace accbridge::fuzz {

// For targets that call output code only: any exchange is a fault.
class UnusedHttpClient : public platform::HttpClient {
 public:
  platform::HttpResponse send(const platform::HttpRequest& /*request*/) override {
    fail("an output step made an exchange");
  }
  int stream(const platform::HttpRequest& /*request*/, platform::BodySink& /*sink*/) override {
    fail("an output step made an exchange");
  }
};

}  // namespace accbridge::fuzz
