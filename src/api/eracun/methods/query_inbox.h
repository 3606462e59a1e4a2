#pragma once

#include <array>
#include <string_view>

#include "api/eracun/csv_answer.h"
#include "api/utils/parse_json_list_to_csv.h"

namespace accbridge::eracun {

class MethodQueryInbox : public CsvAnswerRequest {
 public:
  // Members every inbox item must have; the CSV columns come from the answer itself.
  static constexpr std::array<std::string_view, 13> EXPECTED_INBOX_ITEM_KEYS{
      "ElectronicId",
      "DocumentNr",
      "DocumentTypeId",
      "DocumentTypeName",
      "StatusId",
      "StatusName",
      "SenderBusinessNumber",
      "SenderBusinessUnit",
      "SenderBusinessName",
      "Updated",
      "Sent",
      "Delivered",
      "Imported",
  };

  explicit MethodQueryInbox(platform::HttpClient& http)
      : CsvAnswerRequest(http, "QueryInbox", "apis/v2/queryinbox", "POST") {}
  std::vector<std::string> getRequiredParams() const override { return credentialsAnd({}); }
  std::vector<std::string> getOptionalParams() const override {
    return {"CompanyBu", "ElectronicId", "From", "To", "StatusId"};
  }

 protected:
  const json::Value* tableOf(const json::Value& answer) const override {
    return isListOfItemsWith(answer, EXPECTED_INBOX_ITEM_KEYS) ? &answer : nullptr;
  }
  CsvConverter converter() const override { return parse_json_list_to_csv; }
};

}  // namespace accbridge::eracun
