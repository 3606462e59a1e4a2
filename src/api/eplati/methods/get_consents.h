/*
 * Defines the GetConsents method by its name and path alone, with the behaviour inherited from
 * EPLATI_REQUEST.
 */
#pragma once

#include "api/eplati/request_eplati.h"

namespace accbridge::eplati {

class MethodGetConsents : public EPLATI_REQUEST {
 public:
  explicit MethodGetConsents(platform::HttpClient& http)
      : EPLATI_REQUEST(http, "GetConsents", "getconsents") {}
};

}  // namespace accbridge::eplati
