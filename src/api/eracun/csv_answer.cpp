#include "api/eracun/csv_answer.h"

#include <exception>

#include "platform/files.h"

namespace accbridge::eracun {

std::optional<json::Document> answerOf(const platform::HttpResponse& response) {
  if (response.status != 200) return std::nullopt;
  return response.json();
}

bool convertedToCsv(CsvConverter convert, const json::Value& table, const std::string& outputPath) {
  try {
    convert(table, platform::pathFromUtf8(outputPath));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace accbridge::eracun
