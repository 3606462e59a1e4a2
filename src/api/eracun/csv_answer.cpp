#include "api/eracun/csv_answer.h"

#include <exception>

#include "api/request_base.h"

#include "platform/files.h"

namespace accbridge::eracun {

std::optional<json::Document> CsvAnswerRequest::validateResponse(
    const HttpResponse& response) const {
  if (response.status != 200) return std::nullopt;
  std::optional<json::Document> answer = responseJson(response);
  if (tableOf(answer->root()) == nullptr) answer.reset();
  return answer;
}

void CsvAnswerRequest::handleOutput(Answer& answer, const std::string& outputPath,
                                    const Arguments& args) {
  if (std::optional<json::Document> parsed = validateResponse(answer.response)) {
    try {
      converter()(*tableOf(parsed->root()), platform::pathFromUtf8(outputPath));
      return;
    } catch (const std::exception&) {
      // The converter's message is meant for no one: the response text goes
      // over whatever the conversion left.
    }
  }
  ERACUN_REQUEST::handleOutput(answer, outputPath, args);
}

}  // namespace accbridge::eracun
