/*
 * Defines the GetAccounts method by its name and path alone; parameters and output come from
 * EPLATI_REQUEST.
 */
#pragma once

#include "api/eplati/request_eplati.h"

namespace accbridge::eplati {

class MethodGetAccounts : public EPLATI_REQUEST {
 public:
  explicit MethodGetAccounts(platform::HttpClient& http)
      : EPLATI_REQUEST(http, "GetAccounts", "getaccounts") {}
};

}  // namespace accbridge::eplati
