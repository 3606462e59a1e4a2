#pragma once

#include "api/eracun/csv_answer.h"
#include "api/utils/parse_json_list_to_csv.h"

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

 protected:
  // The first entry's messages; entries after it are neither checked nor written.
  const json::Value* tableOf(const json::Value& answer) const override {
    if (!answer.isArray() || answer.empty()) return nullptr;
    const json::Value* messages = answer.children().front().find("messages");
    return messages != nullptr && messages->isArray() ? messages : nullptr;
  }
  CsvConverter converter() const override { return parse_json_list_to_csv; }
};

}  // namespace accbridge::eracun
