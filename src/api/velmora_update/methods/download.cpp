#include "api/velmora_update/methods/download.h"

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/files.h"

namespace accbridge::velmora {

namespace {

// Keeps the body of a successful answer in a staged file beside the target.
// The body of any other answer is read and dropped: nobody writes it, and not
// creating anything for it keeps a rejected answer from touching the disk.
class StagingSink : public platform::BodySink {
 public:
  StagingSink(std::filesystem::path target, bool (*keep)(int))
      : target_(std::move(target)), keep_(keep) {}

  void start(int status, std::string_view /*contentType*/) override {
    if (keep_(status)) staged_ = std::make_unique<platform::StagedFile>(target_);
  }
  void append(std::string_view bytes) override {
    if (staged_) staged_->write(bytes);
  }
  std::unique_ptr<platform::StagedFile> take() { return std::move(staged_); }

 private:
  std::filesystem::path target_;
  bool (*keep_)(int);
  std::unique_ptr<platform::StagedFile> staged_;
};

}  // namespace

Answer MethodDownload::run(Arguments& args, const std::string& outputPath) {
  StagingSink sink(platform::pathFromUtf8(outputPath), &VELMORA_REQUEST::isSuccess);
  Answer answer;
  answer.response.status = http().stream(prepare(args), sink);
  answer.received = sink.take();
  return answer;
}

void MethodDownload::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                                  const Arguments& /*args*/) {
  requireSuccess(answer.response.status);
  // A successful status always comes with the staged body; it only has to
  // take the output file's place.
  answer.received->commit();
}

}  // namespace accbridge::velmora
