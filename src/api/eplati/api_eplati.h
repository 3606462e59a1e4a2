/*
 * Gathers the five bank-data methods into one service, all built on the same HTTP client. The
 * methods are members, and getSupportedMethods hands out their addresses for selection by name.
 * acceptsStatus supplies this service's own rule for which answers count.
 */
#pragma once

#include <vector>

#include "api/eplati/methods/get_accounts.h"
#include "api/eplati/methods/get_bank_statements.h"
#include "api/eplati/methods/get_consent_url.h"
#include "api/eplati/methods/get_consents.h"
#include "api/eplati/methods/get_transactions.h"
#include "api/eplati/status_rule.h"
#include "api/web_service.h"

namespace accbridge::eplati {

// The bank-data service. Only the answers of a request it carried out reach
// the method's output (status_rule.h).
class API_EPLATI : public WebService {
 public:
  explicit API_EPLATI(platform::HttpClient& http)
      : WebService("-api_eplati"),
        METHOD_GET_ACCOUNTS(http),
        METHOD_GET_BANK_STATEMENTS(http),
        METHOD_GET_TRANSACTIONS(http),
        METHOD_GET_CONSENTS(http),
        METHOD_GET_CONSENT_URL(http) {}

  // The pointers lead to members of this object, so callers must neither delete them nor use them
  // after the service is gone.
  std::vector<REQUEST*> getSupportedMethods() override {
    return {&METHOD_GET_ACCOUNTS, &METHOD_GET_BANK_STATEMENTS, &METHOD_GET_TRANSACTIONS,
            &METHOD_GET_CONSENTS, &METHOD_GET_CONSENT_URL};
  }

  MethodGetAccounts METHOD_GET_ACCOUNTS;
  MethodGetBankStatements METHOD_GET_BANK_STATEMENTS;
  MethodGetTransactions METHOD_GET_TRANSACTIONS;
  MethodGetConsents METHOD_GET_CONSENTS;
  MethodGetConsentURL METHOD_GET_CONSENT_URL;

 protected:
  // Passes 200 to 203 and refuses the rest, so 204 and 206 both count as failures.
  bool acceptsStatus(int status) const override { return isAccepted(status); }
};

}  // namespace accbridge::eplati
