// Feeds a saved JSON answer to the push parser in pieces of the size the
// HTTPS download hands on, with a handler that does nothing, so that the
// parser's own cost can be measured (best under callgrind, which counts
// instructions where timings on a busy machine are noise).
//
// Usage: accbridge_push_parser_bench ANSWER.json [PIECE_BYTES]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "json/json_events.h"
#include "json/json_push_parser.h"

namespace {

// Counts the events only, so that a run can be checked against another.
class CountingEvents : public accbridge::json::Events {
 public:
  std::size_t count = 0;
  void null() override { ++count; }
  void boolean(bool) override { ++count; }
  void number(std::string_view) override { ++count; }
  void string(std::string_view) override { ++count; }
  void key(std::string_view) override { ++count; }
  void startObject() override { ++count; }
  void endObject() override { ++count; }
  void startArray() override { ++count; }
  void endArray() override { ++count; }
};

std::string readAnswer(const std::filesystem::path& path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  const bool read =
      file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr) std::fclose(file);
  if (!read) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: accbridge_push_parser_bench ANSWER.json [PIECE_BYTES]\n";
    return 2;
  }
  try {
    const std::string answer = readAnswer(argv[1]);
    const std::size_t piece = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 16384;
    if (piece == 0) throw std::runtime_error("the piece size must be positive");
    CountingEvents events;
    accbridge::json::PushParser parser(events);
    const std::string_view text(answer);
    for (std::size_t at = 0; at < text.size(); at += piece) parser.feed(text.substr(at, piece));
    parser.finish();
    std::cout << events.count << " events\n";
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
