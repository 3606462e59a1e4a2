/*
 * Writes an inbox answer as CSV when it has the expected list shape and converts, and otherwise
 * hands the response to the base class's output.
 */
#include "api/eracun/methods/query_inbox.h"

#include "api/eracun/csv_answer.h"
#include "api/utils/parse_json_list_to_csv.h"

namespace accbridge::eracun {

std::optional<json::Document> MethodQueryInbox::validateResponse(
    const HttpResponse& response) const {
  std::optional<json::Document> answer = answerOf(response);
  // A wrong shape empties the optional, so the caller needs only one test before converting.
  if (answer && !isListOfItemsWith(answer->root(), EXPECTED_INBOX_ITEM_KEYS)) answer.reset();
  return answer;
}

void MethodQueryInbox::handleOutput(const HttpResponse& response, const std::string& outputPath,
                                    const Arguments& args) {
  std::optional<json::Document> answer = validateResponse(response);
  // A failed conversion does not return here but goes on to the base class's output below.
  if (answer && convertedToCsv(parse_json_list_to_csv, answer->root(), outputPath)) return;
  answer.reset();  // the tree can be large and is not needed for the text
  ERACUN_REQUEST::handleOutput(response, outputPath, args);
}

}  // namespace accbridge::eracun
