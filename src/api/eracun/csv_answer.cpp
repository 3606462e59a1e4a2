/*
 * Runs a table request by streaming its answer into a sink that converts it on arrival; the result
 * is put in place later, by a separate call to handleOutput().
 */
#include "api/eracun/csv_answer.h"

#include "api/eracun/csv_answer_sink.h"
#include "platform/files/files.h"

namespace accbridge::eracun {

Answer CsvAnswerRequest::run(Arguments& args, const std::string& outputPath) {
  const platform::HttpRequest request = prepare(args);
  Answer answer;
  // Has to come before makeSink(), which dereferences answer.target to give the sink its output.
  prepareOutput(answer, outputPath);
  answer.output = makeSink(answer, outputPath);
  return streamInto(request, std::move(answer));
}

std::unique_ptr<PendingOutput> CsvAnswerRequest::makeSink(Answer& answer,
                                                          const std::string& /*outputPath*/) const {
  return std::make_unique<CsvAnswerSink>(tableShape(), *answer.target);
}

void CsvAnswerRequest::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                                    const Arguments& /*args*/) {
  answer.output->commit();
}

}  // namespace accbridge::eracun
