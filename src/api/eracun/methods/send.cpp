#include "api/eracun/methods/send.h"

#include "api/eracun/csv_answer_sink.h"
#include "api/eracun/send_answer_sink.h"
#include "api/exception/exceptions.h"
#include "platform/files/files.h"
#include "platform/system/console.h"
#include "text/utf8.h"

namespace accbridge::eracun {

std::optional<std::string> readDocumentForUpload(const std::string& path) {
  std::string bytes;
  try {
    bytes = platform::readBinaryFile(platform::pathFromUtf8(path));
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
  if (!text::isValidUtf8(bytes)) return std::nullopt;
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

Answer MethodSend::run(Arguments& args, const std::string& outputPath) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-file") continue;
    // Only the first -file counts; the vector changes only once the whole
    // document has been read, so a failed read leaves it exactly as it was.
    if (auto document = readDocumentForUpload(args[i + 1])) {
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      args.emplace_back("-file");
      args.push_back(std::move(*document));
    }
    break;
  }
  try {
    return CsvAnswerRequest::run(args, outputPath);
  } catch (const platform::TransferError& error) {
    // Nothing left: no connection, no trust in the server, the general
    // failure path says so. Once the request has begun to go out, the
    // service may have taken the document, and the caller must not send it
    // again on the word of a failure.
    if (!error.requestWritten()) throw;
    platform::printDiagnostic(std::string("accbridge: ") + error.what());
    throw DocumentPossiblySent();
  }
}

std::unique_ptr<PendingOutput> MethodSend::makeSink(Answer& answer,
                                                    const std::string& outputPath) const {
  return std::make_unique<SendAnswerSink>(
      std::make_unique<CsvAnswerSink>(tableShape(), *answer.target),
      platform::pathFromUtf8(outputPath));
}

}  // namespace accbridge::eracun
