/*
 * Ends the process on a fault, and gives fuzz targets a scratch folder per process and whole-file
 * reads and writes. The first call of scratchDir makes the folder and registers its removal for
 * exit. Failures to make the folder or to open or write a file go through fail, so a broken
 * environment stops the run just as a wrong result does.
 */
#include "support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace accbridge::fuzz {

void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "FUZZ FAULT: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  // abort need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

namespace {

std::filesystem::path makeScratchDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string;
  // afterwards it holds the folder's real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "accbridge-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch folder", pattern);
  return pattern;
}

void removeScratchDir() {
  // Passing an error code keeps a failed removal from throwing inside an exit handler, which would
  // terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir(), ignored);
}

}  // namespace

const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = makeScratchDir();
  // Registered after the path is complete, so that the removal runs at exit
  // before the path itself is destroyed.
  static const bool removedAtExit = std::atexit(removeScratchDir) == 0;
  (void)removedAtExit;
  return dir;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read back a file", path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write a file", path.string());
}

std::string printable(std::string_view bytes, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped as well, so an escape in the report cannot be confused with input
    // text: a line feed shows as \x0a, a backslash as \x5c.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

}  // namespace accbridge::fuzz
