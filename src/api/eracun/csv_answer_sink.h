#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/answer_reading.h"
#include "api/pending_output.h"
#include "api/utils/csv_table_stream.h"
#include "platform/files/spooled_file.h"

namespace accbridge::eracun {

// Takes a table answer as it arrives. A 200 answer is read as JSON and its
// table converted to CSV into one spool; the response text goes into another
// in case the CSV is not wanted. Nothing replaces the output before commit().
class CsvAnswerSink : public PendingOutput {
 public:
  CsvAnswerSink(TableShape shape, platform::OutputTarget& target);

  void start(int status, std::string_view contentType) override;
  void append(std::string_view bytes) override;
  void finish() override;

  // Puts the CSV in place when a 200 answer had the expected shape, and the
  // response text otherwise. Throws
  // json::ParseError when a 200 answer is not JSON, platform::FileError when
  // the output cannot be written.
  void commit() override;

 private:
  platform::HttpResponse head_;  // status and content type; the body is never kept
  TableShape shape_;
  platform::OutputTarget& target_;
  std::optional<platform::SpooledFile> csv_;
  std::optional<CsvTableStream> table_;
  std::optional<JsonBodyReader> json_;
  std::optional<ResponseTextSpool> text_;
};

}  // namespace accbridge::eracun
