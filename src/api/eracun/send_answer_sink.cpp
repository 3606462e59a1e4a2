/*
 * Passes an answer on to another sink while copying its body, and turns a failed commit into an
 * exception that tells what became of the copy.
 */
#include "api/eracun/send_answer_sink.h"

#include "api/exception/exceptions.h"
#include "json/json.h"
#include "platform/files/files.h"
#include "platform/system/console.h"

namespace accbridge::eracun {

SendAnswerSink::SendAnswerSink(std::unique_ptr<PendingOutput> output,
                               std::filesystem::path outputPath)
    : output_(std::move(output)), outputPath_(std::move(outputPath)) {}

void SendAnswerSink::start(int status, std::string_view contentType) {
  output_->start(status, contentType);
}

void SendAnswerSink::append(std::string_view bytes) {
  // Copied first, so that the piece is kept even if the output's append() throws; the copy's own
  // append() does not throw.
  copy_.append(bytes);
  output_->append(bytes);
}

void SendAnswerSink::commit() {
  std::string why;
  try {
    output_->commit();
    // The copy is left unsaved when the output took the result.
    return;
  } catch (const json::ParseError& error) {
    why = std::string("the answer is not JSON: ") + error.what();
  } catch (const platform::FileError& error) {
    why = error.what();
  }
  // The reason goes to stderr: the outcome line has room for the path alone.
  platform::printDiagnostic("accbridge: " + why);
  std::filesystem::path saved;
  try {
    saved = copy_.save(outputPath_);
  } catch (const platform::FileError& error) {
    platform::printDiagnostic("accbridge: the answer could not be saved: " +
                              std::string(error.what()));
    // Even with both places failing, the outcome still says the document was sent, so that the
    // caller does not send it twice.
    throw DocumentSentResponseLost();
  }
  throw DocumentSentResponseSaved(platform::pathToUtf8(saved));
}

}  // namespace accbridge::eracun
