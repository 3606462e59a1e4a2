/*
 * Describes the outbox query in the same way as the inbox one, with its own path, filters and
 * required item members.
 */
#pragma once

#include <array>
#include <string_view>

#include "api/eracun/csv_answer.h"

namespace accbridge::eracun {

class MethodQueryOutbox : public CsvAnswerRequest {
 public:
  // Members every outbox item must have; the CSV columns come from the answer itself.
  static constexpr std::array<std::string_view, 15> EXPECTED_OUTBOX_ITEM_KEYS{
      "ElectronicId",
      "DocumentNr",
      "DocumentTypeId",
      "DocumentTypeName",
      "StatusId",
      "StatusName",
      "RecipientBusinessNumber",
      "RecipientBusinessUnit",
      "RecipientBusinessName",
      "Created",
      "Updated",
      "Sent",
      "Delivered",
      "Issued",
      "Imported",
  };

  explicit MethodQueryOutbox(platform::HttpClient& http)
      : CsvAnswerRequest(http, "QueryOutbox", "apis/v2/queryoutbox", "POST") {}
  std::vector<std::string> getRequiredParams() const override { return credentialsAnd({}); }
  // Unlike the inbox query, this one can also be narrowed by InvoiceYear and InvoiceNumber.
  std::vector<std::string> getOptionalParams() const override {
    return {"CompanyBu", "ElectronicId", "From", "To", "StatusId", "InvoiceYear", "InvoiceNumber"};
  }

  // The keys are requirements, not a column list: adding one that the service does not send for an
  // item would stop the answer from becoming CSV and leave the response text in the output.
  TableShape tableShape() const override {
    return TableShape::requiring(TableShape::Place::RootList, EXPECTED_OUTBOX_ITEM_KEYS);
  }
};

}  // namespace accbridge::eracun
