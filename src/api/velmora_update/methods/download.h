#pragma once

#include <string>

#include "api/velmora_update/request_velmora.h"

namespace accbridge::velmora {

// Downloads the current version. The body goes to disk as it arrives, so a
// download of any size needs little memory; it is received under a temporary
// name beside the output file and takes that file's place only once it is
// complete, so a rejected status or a broken transfer leaves the old file as
// it was.
class MethodDownload : public VELMORA_REQUEST {
 public:
  explicit MethodDownload(platform::HttpClient& http)
      : VELMORA_REQUEST(http, "downloadVersion", "downloadversion", "POST") {}
  // Streams a successful body into a file staged beside the output path; the
  // answer carries it as its pending output.
  Answer run(Arguments& args, const std::string& outputPath) override;
  // Commits the received file, or throws RequestFailed.
  void handleOutput(Answer& answer, const std::string& outputPath, const Arguments& args) override;
};

}  // namespace accbridge::velmora
