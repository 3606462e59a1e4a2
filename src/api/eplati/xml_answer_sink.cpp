#include "api/eplati/xml_answer_sink.h"

#include "api/eplati/status_rule.h"
#include "api/exception/exceptions.h"
#include "platform/files/files.h"

namespace accbridge::eplati {

XmlAnswerSink::XmlAnswerSink(std::string rootName, platform::OutputTarget& target)
    : rootName_(std::move(rootName)), target_(target) {}

void XmlAnswerSink::start(int status, std::string_view contentType) {
  head_.status = status;
  head_.contentType = std::string(contentType);
  // Any other status fails the request: its body is not read at all.
  if (!isAccepted(status)) return;
  xml_.emplace(target_, kSpoolMemoryLimit);
  // The document is a text file: its line ends are written as CR LF.
  writer_.emplace(rootName_, true, [this](std::string_view piece) { xml_->writeText(piece); });
  json_.emplace(head_, *writer_);
}

void XmlAnswerSink::append(std::string_view bytes) {
  if (!json_ || json_->failure()) return;
  json_->feed(bytes);
  // Not JSON: no document will be written, so none is kept.
  if (json_->failure()) xml_.reset();
}

void XmlAnswerSink::finish() {
  if (json_ && !json_->failure()) json_->finish();
}

void XmlAnswerSink::commit() {
  if (!json_ || json_->failure()) throw ResponseCouldNotBeParsedToJSON();
  if (writer_->failure()) throw ResponseCouldNotBeParsedToXML();
  if (!writer_->wroteDocument()) throw RequestCompletedWithEmptyResponse();
  try {
    xml_->commit();
  } catch (const platform::FileError&) {
    throw ResponseWriterFailed();
  }
}

}  // namespace accbridge::eplati
