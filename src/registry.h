#pragma once

// The service registry and the frame every run goes through.

#include <memory>
#include <vector>

#include "api/api_base.h"
#include "platform/http_client.h"

namespace accbridge {

// The services in their fixed order: bank data, e-invoice, updates, parser.
// The first whose identifier stands anywhere in the argument vector runs.
std::vector<std::unique_ptr<API_BASE>> makeSupportedApis(platform::HttpClient& http);

// Prints the "Running" line, lets the service handle the request, and turns
// each outcome exception into its line. Other failures pass on.
void runApi(API_BASE& api, Arguments& args);

// The whole run: selection and runApi. Gives the exit status; failures that
// no handler catches end here with a diagnostic on standard error.
int runMain(Arguments args, platform::HttpClient& http);

}  // namespace accbridge
