#include "api/eracun/csv_answer.h"

#include "api/eracun/csv_answer_sink.h"
#include "platform/files.h"

namespace accbridge::eracun {

Answer CsvAnswerRequest::run(Arguments& args, const std::string& outputPath) {
  const platform::HttpRequest request = prepare(args);
  auto sink = std::make_unique<CsvAnswerSink>(tableShape(), platform::pathFromUtf8(outputPath));
  Answer answer;
  answer.response.status = http().stream(request, *sink);
  sink->finish();
  answer.response.contentType = sink->contentType();
  answer.converted = std::move(sink);
  return answer;
}

void CsvAnswerRequest::handleOutput(Answer& answer, const std::string& outputPath,
                                    const Arguments& /*args*/) {
  if (auto* sink = dynamic_cast<CsvAnswerSink*>(answer.converted.get())) {
    sink->commit();
    return;
  }
  CsvAnswerSink sink(tableShape(), platform::pathFromUtf8(outputPath));
  sink.start(answer.response.status, answer.response.contentType);
  sink.append(answer.response.body);
  sink.finish();
  sink.commit();
}

}  // namespace accbridge::eracun
