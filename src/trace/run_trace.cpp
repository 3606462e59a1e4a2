/*
 * Collects the events of a run as lines in memory and appends them to the trace file as one block.
 * Each event method adds to lines_ in the order of the calls and does nothing without a path;
 * block() puts the header with the start time before them. write() belongs after the last event,
 * since it writes what is there at that moment and does not empty lines_.
 */
#include "trace/run_trace.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/files/files.h"

namespace accbridge {

namespace {

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "unknown time";
  // gmtime gives null for a time it cannot convert; the text then stays "unknown time".
  if (const std::tm* utc = std::gmtime(&now)) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  }
  return text;
}

// A method name is the caller's text; it is shown, but kept to one short line.
std::string printable(const std::string& text) {
  std::string shown;
  for (const char c : text.substr(0, 64)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return shown;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", value);
  return text;
}

}  // namespace

// The start time is taken here, not when the block is written. Its initializer reads path_, which
// works because path_ is declared first and so is already set.
RunTrace::RunTrace(std::optional<std::string> path)
    : path_(std::move(path)), startedAt_(path_ ? utcNow() : std::string()) {}

void RunTrace::exchanged(const platform::ExchangeReport& report) {
  if (!path_) return;
  std::string line = "request: " + report.verb + " " + report.url;
  line += " | proxy: " + (report.proxy.empty() ? std::string("none") : report.proxy);
  line += " | tls: " + (report.tlsVersion.empty() ? std::string("none") : report.tlsVersion);
  // A status of 0 means that no response status is known, and shows as "none".
  line += " | status: " + (report.status != 0 ? std::to_string(report.status) : "none");
  line += " | sent: " + std::to_string(report.bytesSent) + " B";
  line += " | received: " + std::to_string(report.bytesReceived) + " B";
  if (!report.contentCodings.empty()) {
    line +=
        " (" + report.contentCodings + ", " + std::to_string(report.bytesDecoded) + " B decoded)";
  }
  line += " | time: " + seconds(report.seconds);
  line += " | redirects: " + std::to_string(report.redirects);
  if (report.redirects > 0) line += " to " + report.finalUrl;
  lines_.push_back(line);
  // A failed request leaves two lines: what is known of the exchange, then the reason.
  if (!report.failure.empty()) lines_.push_back("request failed: " + report.failure);
}

void RunTrace::warned(const std::string& warning) {
  if (!path_) return;
  lines_.push_back("warning: " + warning);
}

void RunTrace::chose(const std::string& service, const Arguments& args) {
  if (!path_) return;
  const auto method = flagValue(args, "-method");
  lines_.push_back("service: " + service +
                   " | method: " + (method ? printable(*method) : std::string("none")));
}

void RunTrace::ended(const std::optional<std::string>& outcomeLine) {
  if (!path_) return;
  lines_.push_back("outcome: " + (outcomeLine ? *outcomeLine : std::string("completed")) +
                   " | exit status 0");
}

void RunTrace::failed(const std::string& diagnostic) {
  if (!path_) return;
  lines_.push_back("failure: " + diagnostic + " | exit status 1");
}

std::string RunTrace::block() const {
  std::string text = "=== " + startedAt_ + " accbridge " ACCBRIDGE_VERSION "\r\n";
  // Only when no event was recorded at all; a run that failed before choosing a service has its
  // failure line instead.
  if (lines_.empty()) text += "service: none\r\n";
  for (const std::string& line : lines_) text += line + "\r\n";
  return text + "\r\n";
}

// Building the block can throw too, for want of memory, so it happens inside the try: an exception
// leaving a noexcept function would end the program.
void RunTrace::write() noexcept {
  if (!path_) return;
  try {
    // One write: blocks of runs that end at the same moment stay apart.
    platform::appendToFile(platform::pathFromUtf8(*path_), block());
  } catch (...) {
    // The trace serves support; a run never fails for its sake.
  }
}

}  // namespace accbridge
