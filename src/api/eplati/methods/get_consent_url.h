/*
 * Defines the GetConsentURL method by its name and path alone, with the behaviour inherited from
 * EPLATI_REQUEST.
 */
#pragma once

#include "api/eplati/request_eplati.h"

namespace accbridge::eplati {

class MethodGetConsentURL : public EPLATI_REQUEST {
 public:
  explicit MethodGetConsentURL(platform::HttpClient& http)
      : EPLATI_REQUEST(http, "GetConsentURL", "getconsenturl") {}
};

}  // namespace accbridge::eplati
