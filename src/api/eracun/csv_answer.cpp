#include "api/eracun/csv_answer.h"

#include "api/eracun/csv_answer_sink.h"
#include "platform/files.h"

namespace accbridge::eracun {

Answer CsvAnswerRequest::run(Arguments& args, const std::string& outputPath) {
  return streamInto(prepare(args), std::make_unique<CsvAnswerSink>(
                                       tableShape(), platform::pathFromUtf8(outputPath)));
}

void CsvAnswerRequest::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                                    const Arguments& /*args*/) {
  answer.output->commit();
}

}  // namespace accbridge::eracun
