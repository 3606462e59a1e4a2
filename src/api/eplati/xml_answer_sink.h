#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/answer_reading.h"
#include "api/pending_output.h"
#include "json/json_to_xml.h"
#include "platform/files/spooled_file.h"

namespace accbridge::eplati {

// Takes a bank-data answer as it arrives: an accepted answer is read as JSON
// and written as the XML document into a spool beside the output, which
// replaces the output only on commit(), once the whole answer is known to be
// JSON that has a document and can become XML.
class XmlAnswerSink : public PendingOutput {
 public:
  XmlAnswerSink(std::string rootName, platform::OutputTarget& target);

  void start(int status, std::string_view contentType) override;
  void append(std::string_view bytes) override;
  void finish() override;

  // Throws ResponseCouldNotBeParsedToJSON, RequestCompletedWithEmptyResponse,
  // ResponseCouldNotBeParsedToXML (all three leave the output untouched) or
  // ResponseWriterFailed.
  void commit() override;

 private:
  std::string rootName_;
  platform::OutputTarget& target_;
  platform::HttpResponse head_;  // status and content type; the body is never kept
  std::optional<platform::SpooledFile> xml_;
  std::optional<json::XmlEventWriter> writer_;
  std::optional<JsonBodyReader> json_;
};

}  // namespace accbridge::eplati
