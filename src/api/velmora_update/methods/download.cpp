#include "api/velmora_update/methods/download.h"

#include <filesystem>
#include <memory>
#include <string_view>

#include "api/pending_output.h"
#include "api/velmora_update/status_rule.h"
#include "platform/files.h"

namespace accbridge::velmora {

namespace {

// Keeps the body of a successful answer in a staged file beside the target.
// The body of any other answer is read and dropped: nobody writes it, and not
// creating anything for it keeps a rejected answer from touching the disk.
class StagedDownload : public PendingOutput {
 public:
  explicit StagedDownload(std::filesystem::path target) : target_(std::move(target)) {}

  void start(int status, std::string_view /*contentType*/) override {
    if (isSuccess(status)) staged_ = std::make_unique<platform::StagedFile>(target_);
  }
  void append(std::string_view bytes) override {
    if (staged_) staged_->write(bytes);
  }
  // Only a successful answer is committed, and it always has its file.
  void commit() override { staged_->commit(); }

 private:
  std::filesystem::path target_;
  std::unique_ptr<platform::StagedFile> staged_;
};

}  // namespace

Answer MethodDownload::run(Arguments& args, const std::string& outputPath) {
  return streamInto(prepare(args),
                    std::make_unique<StagedDownload>(platform::pathFromUtf8(outputPath)));
}

void MethodDownload::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                                  const Arguments& /*args*/) {
  requireSuccess(answer.response.status);
  answer.output->commit();
}

}  // namespace accbridge::velmora
