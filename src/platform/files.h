#pragma once

// Output files. Paths travel through the program as UTF-8 text (as the caller
// gives them) and become std::filesystem paths only here, so that a Windows
// build opens them with their wide names.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace accbridge::platform {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// A file opened for writing bytes: created, or emptied when it exists.
// Closed by the destructor; call close() to learn whether the bytes landed.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  void write(std::string_view bytes);
  void close();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::filesystem::path path_;
  std::unique_ptr<std::FILE, Closer> file_;
};

// Every LF of the text written as CR LF: the home platform's text files.
std::string withCrLf(std::string_view text);

// A text output file: UTF-8 as given, each LF written as CR LF.
void writeTextFile(const std::filesystem::path& path, std::string_view text);
// Bytes exactly as given.
void writeBinaryFile(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file. Throws FileError.
std::string readBinaryFile(const std::filesystem::path& path);

// Open in binary mode; nullptr with errno set on failure.
std::FILE* openForWriting(const std::filesystem::path& path);
std::FILE* openForReading(const std::filesystem::path& path);

}  // namespace accbridge::platform
