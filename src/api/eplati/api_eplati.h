#pragma once

#include <vector>

#include "api/eplati/methods/get_accounts.h"
#include "api/eplati/methods/get_bank_statements.h"
#include "api/eplati/methods/get_consent_url.h"
#include "api/eplati/methods/get_consents.h"
#include "api/eplati/methods/get_transactions.h"
#include "api/web_service.h"

namespace accbridge::eplati {

// The bank-data service. Only answers with status 200 to 203 reach the
// method's output; any other status is reported as a failed request.
class API_EPLATI : public WebService {
 public:
  explicit API_EPLATI(platform::HttpClient& http)
      : WebService("-api_eplati"),
        METHOD_GET_ACCOUNTS(http),
        METHOD_GET_BANK_STATEMENTS(http),
        METHOD_GET_TRANSACTIONS(http),
        METHOD_GET_CONSENTS(http),
        METHOD_GET_CONSENT_URL(http) {}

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
  void checkStatus(int status) const override {
    if (status < 200 || status > 203) throw RequestFailed(status);
  }
};

}  // namespace accbridge::eplati
