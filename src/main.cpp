#include "platform/http/http_client_curl.h"
#include "platform/system/broken_pipe.h"
#include "platform/system/console.h"
#include "platform/system/environment.h"
#include "platform/system/library_search.h"
#include "registry.h"
#include "trace/run_trace.h"
#include "usage_text.h"
#include "version_info.h"

namespace {

// "--version" counts only in a run that names no service, so that every run
// with a service flag behaves as it always has.
bool asksForVersion(const accbridge::Arguments& args, accbridge::platform::HttpClient& http) {
  if (!accbridge::hasFlag(args, "--version")) return false;
  for (const auto& api : accbridge::makeSupportedApis(http)) {
    if (accbridge::hasFlag(args, api->identifier())) return false;
  }
  return true;
}

// "--help" or "-h" only as the one argument: any other run, even one with
// either among its values, behaves as it always has.
bool asksForHelp(const accbridge::Arguments& args) {
  return args.size() == 2 && (args[1] == "--help" || args[1] == "-h");
}

}  // namespace

int main(int argc, char** argv) {
  accbridge::platform::restrictLibrarySearchToSystem();
  accbridge::platform::makeBrokenPipesWriteFailures();
  accbridge::platform::prepareStandardStreams();
  const accbridge::Arguments args = accbridge::platform::commandLineArguments(argc, argv);
  accbridge::RunTrace trace(accbridge::platform::environmentValue("ACCBRIDGE_TRACE"));
  accbridge::platform::CurlHttpClient http(&trace);
  if (asksForHelp(args)) {
    for (const std::string& line : accbridge::usageLines(accbridge::makeSupportedApis(http))) {
      accbridge::platform::printLine(line);
    }
    return 0;
  }
  if (asksForVersion(args, http)) {
    for (const std::string& line : accbridge::versionLines()) accbridge::platform::printLine(line);
    return 0;
  }
  const int status = accbridge::runMain(args, http, &trace);
  trace.write();
  return status;
}
