#include "api/velmora_update/methods/download.h"

#include <stdexcept>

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

HttpResponse MethodDownload::run(Arguments& args) {
  // The body is written while it arrives, so the output path must be known
  // before the exchange. The service has read it from -o already; reading it
  // the same way here gives the same path.
  const auto output = flagValue(args, API_BASE::ARGS_OUTPUT);
  if (!output) throw std::logic_error("downloadVersion runs only after -o has been read");
  target_ = platform::pathFromUtf8(*output);
  received_.reset();
  return VELMORA_REQUEST::run(args);
}

HttpResponse MethodDownload::post(Headers headers, const json::ObjectBuilder& body) {
  StagingSink sink(target_, &VELMORA_REQUEST::isSuccess);
  HttpResponse response;
  response.status = http().stream(postRequest(std::move(headers), body), sink);
  received_ = sink.take();
  return response;
}

void MethodDownload::handleOutput(const HttpResponse& response, const std::string& /*outputPath*/,
                                  const Arguments& /*args*/) {
  requireSuccess(response.status);
  // run() staged the body beside the output path; it only has to take its place.
  if (!received_) throw std::logic_error("downloadVersion has no received body to write");
  received_->commit();
  received_.reset();
}

}  // namespace accbridge::velmora
