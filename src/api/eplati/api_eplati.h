#pragma once

#include "api/api_base.h"
#include "api/eplati/methods/get_accounts.h"
#include "api/eplati/methods/get_bank_statements.h"
#include "api/eplati/methods/get_consent_url.h"
#include "api/eplati/methods/get_consents.h"
#include "api/eplati/methods/get_transactions.h"

namespace accbridge {

// The bank-data service. Only answers with status 200 to 203 reach the
// method's output; any other status is reported as a failed request.
class API_EPLATI : public API_BASE {
 public:
  explicit API_EPLATI(platform::HttpClient& http);
  void handleRequest(Arguments& args) override;
  std::vector<MethodBase*> getSupportedMethods() override;

  eplati::MethodGetAccounts METHOD_GET_ACCOUNTS;
  eplati::MethodGetBankStatements METHOD_GET_BANK_STATEMENTS;
  eplati::MethodGetTransactions METHOD_GET_TRANSACTIONS;
  eplati::MethodGetConsents METHOD_GET_CONSENTS;
  eplati::MethodGetConsentURL METHOD_GET_CONSENT_URL;
};

}  // namespace accbridge
