#include "api/eracun/csv_answer_sink.h"

#include "json/json.h"

namespace accbridge::eracun {

CsvAnswerSink::CsvAnswerSink(TableShape shape, platform::OutputTarget& target)
    : shape_(std::move(shape)), target_(target) {}

void CsvAnswerSink::start(int status, std::string_view contentType) {
  head_.status = status;
  head_.contentType = std::string(contentType);
  text_.emplace(head_, target_, status == 200);
  // Only a 200 answer may become a table.
  if (status != 200) return;
  csv_.emplace(target_, kSpoolMemoryLimit);
  table_.emplace(shape_, [this](std::string_view record) { csv_->write(record); });
  json_.emplace(head_, *table_);
}

void CsvAnswerSink::append(std::string_view bytes) {
  if (json_) {
    json_->feed(bytes);
    if (json_->failure()) {
      // The run ends without output: neither form is wanted any more.
      text_.reset();
      csv_.reset();
      return;
    }
  }
  if (text_) text_->feed(bytes);
}

void CsvAnswerSink::finish() {
  if (json_) json_->finish();
  if (text_) text_->finish();
}

void CsvAnswerSink::commit() {
  if (json_) {
    if (json_->failure()) throw json::ParseError(*json_->failure());
    // A table that converted is the one output wanted: a spool that could
    // not keep it (a full disk) fails the run, and never leaves the response
    // text in its place, which the caller would read as the service's own
    // refusal.
    if (table_->converted()) return csv_->commit();
  }
  text_->commit();
}

}  // namespace accbridge::eracun
