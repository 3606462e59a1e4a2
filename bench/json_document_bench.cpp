// Reads a saved JSON answer whole into a Document several times and reports
// the least CPU time of one reading, so that the whole-text reader's speed can
// be compared between builds. Prints the number of values as a check that two
// builds read the same tree.
//
// Usage: accbridge_json_document_bench ANSWER.json [RUNS]

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "json/json.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string readAnswer(const std::filesystem::path& path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  const bool read =
      file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr) std::fclose(file);
  if (!read) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

std::size_t countValues(const accbridge::json::Value& value) {
  std::size_t count = 1;
  for (const accbridge::json::Value& child : value.children()) count += countValues(child);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: accbridge_json_document_bench ANSWER.json [RUNS]\n";
    return 2;
  }
  try {
    const std::string answer = readAnswer(argv[1]);
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    double best = 0;
    std::size_t values = 0;
    for (int run = 0; run < runs; ++run) {
      const double start = cpuSeconds();
      const accbridge::json::Document document = accbridge::json::Document::parse(answer);
      const double cpu = cpuSeconds() - start;
      best = run == 0 ? cpu : std::min(best, cpu);
      values = countValues(document.root());
    }
    const double mib = answer.size() / (1024.0 * 1024.0);
    std::printf("answer      %.1f MiB, %zu values\n", mib, values);
    std::printf("cpu         %.3f s (least of %d readings), %.0f MiB/s\n", best, runs, mib / best);
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
