/*
 * Converts paths and text in memory and reads whole files through openFile(); a read that fails
 * midway throws FileError, so partial content is never returned.
 */
#include "platform/files/files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace accbridge::platform {

namespace {

FileError failure(const char* action, const std::filesystem::path& path, int error) {
  return FileError(std::string("cannot ") + action + " '" + pathToUtf8(path) +
                   "': " + std::strerror(error));
}

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  // u8path is the one portable way in C++17 to say "these bytes are UTF-8".
  return std::filesystem::u8path(utf8.begin(), utf8.end());
}

std::string pathToUtf8(const std::filesystem::path& path) { return path.u8string(); }

std::string withCrLf(std::string_view text) {
  std::string result;
  // Room for one LF in 32 bytes: 3200 bytes reserve 3300, and beyond 100 line ends the string
  // simply grows.
  result.reserve(text.size() + text.size() / 32);
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
       lf = text.find('\n', start)) {
    result.append(text, start, lf - start);
    result += "\r\n";
    start = lf + 1;
  }
  // The tail after the last LF, or the whole text when there is none.
  result.append(text, start, std::string_view::npos);
  return result;
}

std::string readBinaryFile(const std::filesystem::path& path) {
  const FileStream file = openFile(path, FileAccess::read);
  std::string content;
  char buffer[1 << 16];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    content.append(buffer, count);
  // fread gives 0 at the end and on an error alike; only ferror tells a broken read from a
  // complete one.
  if (std::ferror(file.get()) != 0) throw failure("read", path, errno != 0 ? errno : EIO);
  return content;
}

std::string joinUtf8Path(std::string_view folder, std::string_view name) {
  return pathToUtf8(pathFromUtf8(folder) / pathFromUtf8(name));
}

}  // namespace accbridge::platform
