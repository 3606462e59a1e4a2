// Converts a saved QueryInbox answer to CSV through the method's own output
// path (parse, shape check, conversion) and reports the CPU time of that step
// and the process's peak resident memory.
//
// Usage: accbridge_csv_bench ANSWER.json OUTPUT.csv

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "api/eracun/csv_answer_sink.h"
#include "api/eracun/methods/query_inbox.h"
#include "platform/files/files.h"

namespace {

// The driver never makes an exchange.
class NoHttp : public accbridge::platform::HttpClient {
 public:
  accbridge::platform::HttpResponse send(const accbridge::platform::HttpRequest&) override {
    throw std::logic_error("no exchange in the benchmark");
  }
  int stream(const accbridge::platform::HttpRequest&, accbridge::platform::BodySink&) override {
    throw std::logic_error("no exchange in the benchmark");
  }
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Read with the exact size, as the answer would sit in memory after a download.
std::string readAnswer(const std::filesystem::path& path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::fclose(file);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: accbridge_csv_bench ANSWER.json OUTPUT.csv\n";
    return 2;
  }
  accbridge::platform::HttpResponse response;
  response.status = 200;
  response.contentType = "application/json; charset=utf-8";
  response.body = readAnswer(argv[1]);

  NoHttp http;
  accbridge::eracun::MethodQueryInbox method(http);
  const double start = cpuSeconds();
  // The method's own sink, given the answer in one piece, and its output.
  accbridge::Answer answer;
  answer.target = std::make_unique<accbridge::platform::OutputTarget>(
      accbridge::platform::pathFromUtf8(argv[2]));
  auto sink =
      std::make_unique<accbridge::eracun::CsvAnswerSink>(method.tableShape(), *answer.target);
  sink->start(response.status, response.contentType);
  sink->append(response.body);
  sink->finish();
  answer.response.status = response.status;
  answer.output = std::move(sink);
  method.handleOutput(answer, argv[2], {});
  const double cpu = cpuSeconds() - start;

  const double answerMiB = response.body.size() / (1024.0 * 1024.0);
  const double peakMiB = peakRssKiB() / 1024.0;
  std::printf("answer      %.1f MiB\n", answerMiB);
  std::printf("cpu         %.3f s (parse + check + convert)\n", cpu);
  std::printf("peak rss    %.1f MiB (%.2f x the answer)\n", peakMiB, peakMiB / answerMiB);
  return 0;
}
