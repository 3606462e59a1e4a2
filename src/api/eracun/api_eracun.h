#pragma once

#include "api/api_base.h"
#include "api/eracun/methods/check_identifier.h"
#include "api/eracun/methods/fiscalization_status_sender.h"
#include "api/eracun/methods/notify_import.h"
#include "api/eracun/methods/ping.h"
#include "api/eracun/methods/query_inbox.h"
#include "api/eracun/methods/query_outbox.h"
#include "api/eracun/methods/receive.h"
#include "api/eracun/methods/send.h"

namespace accbridge {

// The e-invoice exchange service. Every answer, whatever its status, goes to
// the method's output.
class API_ERACUN : public API_BASE {
 public:
  explicit API_ERACUN(platform::HttpClient& http);
  void handleRequest(Arguments& args) override;
  std::vector<MethodBase*> getSupportedMethods() override;

  eracun::MethodPing METHOD_PING;
  eracun::MethodReceive METHOD_RECEIVE;
  eracun::MethodQueryInbox METHOD_QUERY_INBOX;
  eracun::MethodQueryOutbox METHOD_QUERY_OUTBOX;
  eracun::MethodSend METHOD_SEND;
  eracun::MethodNotifyImport METHOD_NOTIFY_IMPORT;
  eracun::MethodCheckIdentifier METHOD_CHECK_IDENTIFIER;
  eracun::MethodFiscalizationStatusSender METHOD_FISCALIZATION_STATUS_SENDER;
};

}  // namespace accbridge
