#include "api/eracun/methods/fiscalization_status_sender.h"

#include "api/eracun/csv_answer.h"
#include "api/utils/parse_json_list_to_csv.h"

namespace accbridge::eracun {

namespace {

// Only the first entry counts; entries after it are neither checked nor written.
const json::Value* firstEntryMessages(const json::Value& answer) {
  if (!answer.isArray() || answer.empty()) return nullptr;
  const json::Value* messages = answer.children().front().find("messages");
  return messages != nullptr && messages->isArray() ? messages : nullptr;
}

}  // namespace

std::optional<json::Document> MethodFiscalizationStatusSender::validateResponse(
    const HttpResponse& response) const {
  std::optional<json::Document> answer = answerOf(response);
  if (answer && firstEntryMessages(answer->root()) == nullptr) answer.reset();
  return answer;
}

void MethodFiscalizationStatusSender::handleOutput(const HttpResponse& response,
                                                   const std::string& outputPath,
                                                   const Arguments& args) {
  std::optional<json::Document> answer = validateResponse(response);
  if (answer &&
      convertedToCsv(parse_json_list_to_csv, *firstEntryMessages(answer->root()), outputPath)) {
    return;
  }
  answer.reset();
  ERACUN_REQUEST::handleOutput(response, outputPath, args);
}

}  // namespace accbridge::eracun
