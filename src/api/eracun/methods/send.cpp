#include "api/eracun/methods/send.h"

#include "platform/files/files.h"
#include "text/utf8.h"

namespace accbridge::eracun {

std::optional<std::string> readDocumentForUpload(const std::string& path) {
  std::string bytes;
  try {
    bytes = platform::readBinaryFile(platform::pathFromUtf8(path));
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
  if (!text::isValidUtf8(bytes)) return std::nullopt;
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

Answer MethodSend::run(Arguments& args, const std::string& outputPath) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-file") continue;
    // Only the first -file counts; the vector changes only once the whole
    // document has been read, so a failed read leaves it exactly as it was.
    if (auto document = readDocumentForUpload(args[i + 1])) {
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      args.emplace_back("-file");
      args.push_back(std::move(*document));
    }
    break;
  }
  return CsvAnswerRequest::run(args, outputPath);
}

}  // namespace accbridge::eracun
