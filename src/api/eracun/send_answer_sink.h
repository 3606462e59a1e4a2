#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "api/eracun/kept_answer.h"
#include "api/pending_output.h"

namespace accbridge::eracun {

// The answer to a sent document: what the method makes of it goes to the
// output as for any table answer, and a copy of the body is kept aside. When
// the output cannot take the result (a full disk, a 200 answer that is not
// JSON), the copy is saved elsewhere and the run ends with the line that
// tells the caller the document was sent.
class SendAnswerSink : public PendingOutput {
 public:
  SendAnswerSink(std::unique_ptr<PendingOutput> output, std::filesystem::path outputPath);

  void expect(std::uint64_t bytes) override { output_->expect(bytes); }
  void start(int status, std::string_view contentType) override;
  void append(std::string_view bytes) override;
  void finish() override { output_->finish(); }
  // Throws DocumentSentResponseSaved or DocumentSentResponseLost when the
  // output cannot take the result.
  void commit() override;

 private:
  std::unique_ptr<PendingOutput> output_;
  std::filesystem::path outputPath_;
  KeptAnswer copy_;
};

}  // namespace accbridge::eracun
