#pragma once

// The service registry and the frame every run goes through.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/api_base.h"
#include "platform/http/http_client.h"

namespace accbridge {

// The services in their fixed order: bank data, e-invoice, updates, parser.
// The first whose identifier stands anywhere in the argument vector runs.
std::vector<std::unique_ptr<API_BASE>> makeSupportedApis(platform::HttpClient& http);

// Prints the "Running" line, lets the service handle the request, and turns
// each outcome exception into its line, which it gives back. Other failures
// pass on.
std::optional<std::string> runApi(API_BASE& api, Arguments& args);

// Hears what a run chose and how it ended, for the support trace.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void chose(const std::string& service, const Arguments& args) = 0;
  virtual void ended(const std::optional<std::string>& outcomeLine) = 0;
  virtual void failed(const std::string& diagnostic) = 0;
};

// The whole run: selection and runApi. Gives the exit status; failures that
// no handler catches end here with a diagnostic on standard error.
int runMain(Arguments args, platform::HttpClient& http, RunObserver* observer = nullptr);

}  // namespace accbridge
