/*
 * Selects one service by its identifier in the arguments and runs it, sorting what goes wrong into
 * two kinds. An outcome exception is turned into a printed line by runApi and handed to the
 * observer, and the run still exits with 0. Any other exception passes through runApi to runMain,
 * which prints a diagnostic, tells the observer and returns 1.
 */
#include "registry.h"

#include <exception>
#include <optional>
#include <string>

#include "api/eplati/api_eplati.h"
#include "api/eracun/api_eracun.h"
#include "api/exception/exceptions.h"
#include "api/parser/api_parser.h"
#include "api/velmora_update/api_velmora.h"
#include "platform/system/console.h"

namespace accbridge {

namespace {

// The line for an outcome exception, or nothing for any other failure.
template <typename First, typename... Rest>
std::optional<std::string> outcomeLine(const std::exception_ptr& error) {
  // Each level rethrows the same exception and tries one type of the list, then recurses on the
  // rest; with none left the answer is nullopt. A type also catches what derives from it, so a
  // base class put earlier wins.
  try {
    std::rethrow_exception(error);
  } catch (const First& outcome) {
    return outcome.outcomeLine();
  } catch (...) {
    if constexpr (sizeof...(Rest) > 0) {
      return outcomeLine<Rest...>(error);
    } else {
      return std::nullopt;
    }
  }
}

std::optional<std::string> outcomeLineFor(const std::exception_ptr& error) {
  return outcomeLine<MethodNotFoundException, MethodNotSupportedException, OutputNotFoundException,
                     OutputFilepathNotFoundException, ParameterNotProvidedException,
                     HeaderNotProvidedException, ExtraArgumentNotProvidedException, RequestFailed,
                     RequestCompletedWithEmptyResponse, ResponseCouldNotBeParsedToJSON,
                     ResponseCouldNotBeParsedToXML, ResponseWriterFailed, DownloadFailed,
                     DocumentPossiblySent, DocumentSentResponseSaved, DocumentSentResponseLost>(
      error);
}

}  // namespace

std::vector<std::unique_ptr<API_BASE>> makeSupportedApis(platform::HttpClient& http) {
  std::vector<std::unique_ptr<API_BASE>> apis;
  apis.push_back(std::make_unique<eplati::API_EPLATI>(http));
  apis.push_back(std::make_unique<eracun::API_ERACUN>(http));
  apis.push_back(std::make_unique<velmora::API_VELMORA>(http));
  apis.push_back(std::make_unique<parser::API_PARSER>());
  return apis;
}

std::optional<std::string> runApi(API_BASE& api, Arguments& args) {
  platform::printLine("Running " + api.identifier() + " ");
  try {
    api.handleRequest(args);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (auto line = outcomeLineFor(error)) {
      platform::printLine(*line);
      return line;
    }
    // The handlers inside outcomeLineFor have finished by now, so this rethrows the service's
    // original exception with its type intact.
    throw;
  }
  return std::nullopt;
}

int runMain(Arguments args, platform::HttpClient& http, RunObserver* observer) {
  // Set beforehand for exceptions not derived from std::exception, which offer no what() to read.
  std::string diagnostic = "accbridge: error: an unknown failure ended the run";
  try {
    auto supported_apis = makeSupportedApis(http);
    for (auto& api : supported_apis) {
      if (hasFlag(args, api->identifier())) {
        if (observer != nullptr) observer->chose(api->identifier(), args);
        const auto line = runApi(*api, args);
        if (observer != nullptr) observer->ended(line);
        break;
      }
    }
    // Reached without a match as well: the loop just ends, no diagnostic is printed and the status
    // is 0.
    return 0;
  } catch (const std::exception& error) {
    diagnostic = std::string("accbridge: error: ") + error.what();
  } catch (...) {
  }
  platform::printDiagnostic(diagnostic);
  if (observer != nullptr) observer->failed(diagnostic);
  return 1;
}

}  // namespace accbridge
