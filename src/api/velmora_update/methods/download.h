#pragma once

#include <filesystem>
#include <memory>

#include "api/velmora_update/request_velmora.h"
#include "platform/files.h"

namespace accbridge::velmora {

// Downloads the current version. The body goes to disk as it arrives, so a
// download of any size needs little memory; it is received under a temporary
// name beside the output file and takes that file's place only once it is
// complete, so a rejected status or a broken transfer leaves the old file as
// it was.
class MethodDownload : public VELMORA_REQUEST {
 public:
  explicit MethodDownload(platform::HttpClient& http) : VELMORA_REQUEST(http) {
    name = "downloadVersion";
    path = "downloadversion";
    method = "POST";
  }
  HttpResponse run(Arguments& args) override;
  // Streams the body into the staged file instead of into the response.
  HttpResponse post(Headers headers, const json::ObjectBuilder& body) override;
  // Puts the received file in place, or throws RequestFailed.
  void handleOutput(const HttpResponse& response, const std::string& outputPath,
                    const Arguments& args) override;

 private:
  std::filesystem::path target_;
  std::unique_ptr<platform::StagedFile> received_;
};

}  // namespace accbridge::velmora
