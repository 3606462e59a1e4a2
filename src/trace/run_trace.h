#pragma once

// The support trace: with ACCBRIDGE_TRACE naming a file, each run appends one
// block telling when it ran, which version, which service and method, each
// request (verb, URL without user-info or query, proxy without credentials,
// TLS version, status, bytes, duration, redirects) and how the run ended.
// Never a body, a parameter value, a password or a header. A trace that
// cannot be written is left out; it never changes the run.

#include <optional>
#include <string>
#include <vector>

#include "platform/http/exchange_report.h"
#include "registry.h"

namespace accbridge {

class RunTrace : public platform::ExchangeObserver, public RunObserver {
 public:
  // Without a path the trace collects nothing and writes nothing.
  explicit RunTrace(std::optional<std::string> path);

  void exchanged(const platform::ExchangeReport& report) override;
  void warned(const std::string& warning) override;
  void chose(const std::string& service, const Arguments& args) override;
  void ended(const std::optional<std::string>& outcomeLine) override;
  void failed(const std::string& diagnostic) override;

  // Appends the block to the file; any failure to do so is ignored.
  void write() noexcept;

  // The block as written: lines ending in CR LF, a blank line after it.
  std::string block() const;

 private:
  std::optional<std::string> path_;
  std::string startedAt_;
  std::vector<std::string> lines_;
};

}  // namespace accbridge
