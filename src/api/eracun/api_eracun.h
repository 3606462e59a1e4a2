/*
 * Holds the e-invoice methods as members of one service object, all built on the same HTTP client,
 * and hands out pointers to them as the list of what the service supports.
 */
#pragma once

#include <vector>

#include "api/eracun/methods/check_identifier.h"
#include "api/eracun/methods/fiscalization_status_sender.h"
#include "api/eracun/methods/notify_import.h"
#include "api/eracun/methods/ping.h"
#include "api/eracun/methods/query_inbox.h"
#include "api/eracun/methods/query_outbox.h"
#include "api/eracun/methods/receive.h"
#include "api/eracun/methods/send.h"
#include "api/web_service.h"

namespace accbridge::eracun {

// The e-invoice exchange service. Every answer, whatever its status, goes to
// the method's output.
class API_ERACUN : public WebService {
 public:
  explicit API_ERACUN(platform::HttpClient& http)
      : WebService("-api_eracun"),
        METHOD_PING(http),
        METHOD_RECEIVE(http),
        METHOD_QUERY_INBOX(http),
        METHOD_QUERY_OUTBOX(http),
        METHOD_SEND(http),
        METHOD_NOTIFY_IMPORT(http),
        METHOD_CHECK_IDENTIFIER(http),
        METHOD_FISCALIZATION_STATUS_SENDER(http) {}

  // The pointers lead into this object, so they are good only while it lives. A new method needs
  // both a member below and an entry here; without the entry it is not reported as supported.
  std::vector<REQUEST*> getSupportedMethods() override {
    return {&METHOD_PING,
            &METHOD_QUERY_OUTBOX,
            &METHOD_QUERY_INBOX,
            &METHOD_SEND,
            &METHOD_RECEIVE,
            &METHOD_NOTIFY_IMPORT,
            &METHOD_CHECK_IDENTIFIER,
            &METHOD_FISCALIZATION_STATUS_SENDER};
  }

  MethodPing METHOD_PING;
  MethodReceive METHOD_RECEIVE;
  MethodQueryInbox METHOD_QUERY_INBOX;
  MethodQueryOutbox METHOD_QUERY_OUTBOX;
  MethodSend METHOD_SEND;
  MethodNotifyImport METHOD_NOTIFY_IMPORT;
  MethodCheckIdentifier METHOD_CHECK_IDENTIFIER;
  MethodFiscalizationStatusSender METHOD_FISCALIZATION_STATUS_SENDER;

 protected:
  // The status is not looked at, so 200 and 500 pass alike; telling them apart is left to the
  // methods, as CheckIdentifier and the CSV sink do with 200.
  bool acceptsStatus(int /*status*/) const override { return true; }
};

}  // namespace accbridge::eracun
