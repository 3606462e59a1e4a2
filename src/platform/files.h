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
  read,       // an existing file, from its start
  write,      // created, or emptied when it exists
  createNew,  // created; fails with Cause::exists when the name is taken
  append,     // created when missing; every write goes to the end
};

// A file that could not be opened, in the platform's own words, with what
// callers tell apart.
class FileOpenError : public FileError {
 public:
  enum class Cause { missing, exists, other };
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

// A file opened for writing bytes: created, or emptied when it exists.
// Closed by the destructor; call close() to learn whether the bytes landed.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  // A file that did not exist before; nothing when the path is taken.
  static std::optional<OutputFile> createNew(const std::filesystem::path& path);
  void write(std::string_view bytes);
  void close();
  // For a file written in one or a few large pieces, before the first write:
  // each write goes straight to the system, with no buffer to size and fill.
  void unbuffered();

 private:
  OutputFile(const std::filesystem::path& path, FileStream file)
      : path_(path), file_(std::move(file)) {}
  std::filesystem::path path_;
  FileStream file_;
};

// A file that receives its bytes under a temporary name beside `target` and
// replaces the target only on commit(): until then the target keeps exactly
// what it held, and a file never committed is deleted. Construction creates
// the temporary file; throws FileError.
class StagedFile {
 public:
  explicit StagedFile(const std::filesystem::path& target);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void write(std::string_view bytes);
  // Closes the file and moves it over the target in one step.
  void commit();

 private:
  std::filesystem::path shown_;      // the path as given, for messages
  std::filesystem::path target_;     // the file replaced: a link is followed
  std::filesystem::path temporary_;  // empty when writing straight into the target
  std::optional<OutputFile> file_;
  bool committed_ = false;
};

// Every LF of the text written as CR LF: the home platform's text files.
std::string withCrLf(std::string_view text);

// A text output file: UTF-8 as given, each LF written as CR LF.
void writeTextFile(const std::filesystem::path& path, std::string_view text);
// Bytes exactly as given.
void writeBinaryFile(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file. Throws FileError.
std::string readBinaryFile(const std::filesystem::path& path);

// Every file the program opens is opened here, as a binary stream. On
// Windows, opening for writing waits a few seconds for another process that
// holds the file, and a long path is handed to the system in its extended
// form. Throws FileOpenError ("cannot <action> '<path>': <reason>").
FileStream openFile(const std::filesystem::path& path, FileAccess access);

// Moves `from` over `to` in one step; on Windows it waits a few seconds for
// another process that holds the target. Throws FileError whose text is the
// platform's description of the cause alone, for the caller to name the file.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes a file of our own making (a staged file) as far as the system
// lets us, a read-only one included; never throws.
void discardFile(const std::filesystem::path& path) noexcept;

}  // namespace accbridge::platform
