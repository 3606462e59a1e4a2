#pragma once

#include "api/eracun/csv_answer.h"

namespace accbridge::eracun {

// Reads the fiscalization messages of a document; the first entry's messages
// are written as CSV.
class MethodFiscalizationStatusSender : public CsvAnswerRequest {
 public:
  explicit MethodFiscalizationStatusSender(platform::HttpClient& http)
      : CsvAnswerRequest(http, "FiscalizationStatusSender", "api/fiscalization/StatusOutbox",
                         "POST") {}
  std::vector<std::string> getRequiredParams() const override {
    return credentialsAnd({"ElectronicId"});
  }
  std::vector<std::string> getOptionalParams() const override {
    return {"CompanyBu", "MessageType", "DateFrom", "DateTo", "FiscalizationRequestId",
            "IsSuccess"};
  }

  // The first entry's messages (its last "messages" member, as with any member
  // given twice); entries after it are neither checked nor written.
  TableShape tableShape() const override { return {TableShape::Place::FirstEntryMessages, {}}; }
};

}  // namespace accbridge::eracun
