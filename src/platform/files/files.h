#pragma once

// Output files. Paths travel through the program as UTF-8 text (as the caller
// gives them) and become std::filesystem paths only here, so that a Windows
// build opens them with their wide names.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace accbridge::platform {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FileAccess {
  read,    // an existing file, from its start
  write,   // created, or emptied when it exists
  append,  // created when missing; every write goes to the end
};

// A file that could not be opened, in the platform's own words, with what
// callers tell apart.
class FileOpenError : public FileError {
 public:
  // denied: the system refused for lack of permission (or a read-only medium).
  enum class Cause { missing, exists, denied, other };
  FileOpenError(const std::string& message, Cause cause) : FileError(message), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);
// A UTF-8 folder path and a name below it joined with the platform's separator.
std::string joinUtf8Path(std::string_view folder, std::string_view name);

// Every LF of the text written as CR LF: the home platform's text files.
std::string withCrLf(std::string_view text);

// The whole content of a file. Throws FileError.
std::string readBinaryFile(const std::filesystem::path& path);

// Every file the program opens is opened here, as a binary stream. On
// Windows, opening for writing waits a few seconds for another process that
// holds the file, and a long path is handed to the system in its extended
// form. Throws FileOpenError ("cannot <action> '<path>': <reason>").
FileStream openFile(const std::filesystem::path& path, FileAccess access);

// Appends `bytes` to the file (created when missing) in one write, so that
// they land whole at its end even while another process appends to it.
// Throws FileError.
void appendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace accbridge::platform
