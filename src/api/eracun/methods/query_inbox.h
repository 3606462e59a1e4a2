/*
 * Describes the inbox query: the parameters it takes and the shape its answer must have for
 * CsvAnswerRequest to turn it into CSV.
 */
#pragma once

#include <array>
#include <string_view>

#include "api/eracun/csv_answer.h"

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
  // With nothing added, the four shared credentials are the whole list.
  std::vector<std::string> getRequiredParams() const override { return credentialsAnd({}); }
  std::vector<std::string> getOptionalParams() const override {
    return {"CompanyBu", "ElectronicId", "From", "To", "StatusId"};
  }

  // The table is the list at the root of the answer. A 200 answer that is JSON but does not
  // convert as this shape is written as response text.
  TableShape tableShape() const override {
    return TableShape::requiring(TableShape::Place::RootList, EXPECTED_INBOX_ITEM_KEYS);
  }
};

}  // namespace accbridge::eracun
