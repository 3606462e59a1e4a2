#include "api/velmora_update/methods/download.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "api/pending_output.h"
#include "api/velmora_update/status_rule.h"
#include "platform/files/files.h"

namespace accbridge::velmora {

namespace {

// Keeps the body of a successful answer in the place the prepared output
// gives: the staged file made beside it, or a scratch file for an output
// rewritten in place; a device or a pipe takes the body as it arrives. The
// body of any other answer is read and dropped: nobody writes it, so a
// rejected answer leaves the output as it was.
class StagedDownload : public PendingOutput {
 public:
  explicit StagedDownload(platform::OutputTarget& target) : target_(target) {}

  void start(int status, std::string_view /*contentType*/) override {
    if (!isSuccess(status)) return;
    staged_ = target_.stage();
    direct_ = !staged_;
  }
  void append(std::string_view bytes) override {
    if (staged_) staged_->write(bytes);
    if (direct_) target_.writeDirect(bytes);
  }
  // Only a successful answer is committed.
  void commit() override { target_.commit(std::move(staged_), {}); }

 private:
  platform::OutputTarget& target_;
  std::unique_ptr<platform::StagedBytes> staged_;
  bool direct_ = false;
};

}  // namespace

Answer MethodDownload::run(Arguments& args, const std::string& outputPath) {
  const platform::HttpRequest request = prepare(args);
  Answer answer;
  prepareOutput(answer, outputPath);
  answer.output = std::make_unique<StagedDownload>(*answer.target);
  return streamInto(request, std::move(answer));
}

void MethodDownload::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                                  const Arguments& /*args*/) {
  requireSuccess(answer.response.status);
  answer.output->commit();
}

}  // namespace accbridge::velmora
