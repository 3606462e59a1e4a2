/*
 * Adds a booking status and a date range to the required parameters of the bank-data methods.
 */
#pragma once

#include "api/eplati/request_eplati.h"

namespace accbridge::eplati {

class MethodGetTransactions : public EPLATI_REQUEST {
 public:
  explicit MethodGetTransactions(platform::HttpClient& http)
      : EPLATI_REQUEST(http, "GetTransactions", "gettransactions") {}
  std::vector<std::string> getRequiredParams() const override {
    return extended(EPLATI_REQUEST::getRequiredParams(),
                    {"bookingStatus", "merDateFrom", "merDateTo"});
  }
  std::vector<std::string> getOptionalParams() const override {
    // EPLATI_REQUEST::setParameter recognises ownerAccount by this exact name and wraps its value
    // in an object.
    return extended(EPLATI_REQUEST::getOptionalParams(), {"ownerAccount"});
  }
};

}  // namespace accbridge::eplati
