#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "api/eracun/csv_answer.h"

namespace accbridge::eracun {

// Sends an invoice document: the path after -file is replaced by the
// document's text before the parameters are collected.
class MethodSend : public CsvAnswerRequest {
 public:
  // Members every send result must have; the CSV columns come from the answer itself.
  static constexpr std::array<std::string_view, 13> EXPECTED_SENT_ITEM_KEYS{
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
      "Sent",
      "Modified",
      "Delivered",
  };

  explicit MethodSend(platform::HttpClient& http)
      : CsvAnswerRequest(http, "Send", "apis/v2/send", "POST") {}
  std::vector<std::string> getRequiredParams() const override {
    return {"file", "Username", "Password", "CompanyId", "SoftwareId"};
  }
  std::vector<std::string> getOptionalParams() const override { return {"CompanyBu"}; }
  // Ends with DocumentPossiblySent when the exchange breaks off once the
  // request has begun to go out.
  Answer run(Arguments& args, const std::string& outputPath) override;

  TableShape tableShape() const override {
    return TableShape::requiring(TableShape::Place::RootObject, EXPECTED_SENT_ITEM_KEYS);
  }

 protected:
  // Keeps a copy of the answer for when the output cannot take it.
  std::unique_ptr<PendingOutput> makeSink(Answer& answer,
                                          const std::string& outputPath) const override;
};

// Reads the document for upload: strict UTF-8, CR LF and lone CR turned into
// LF, a leading byte-order mark kept. Nothing when the file cannot be read or
// is not valid UTF-8.
std::optional<std::string> readDocumentForUpload(const std::string& path);

}  // namespace accbridge::eracun
