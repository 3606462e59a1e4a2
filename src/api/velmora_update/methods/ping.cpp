/*
 * Prints the response status as a decimal number, for example 204, and leaves the output path
 * unused.
 */
#include "api/velmora_update/methods/ping.h"

#include "platform/console.h"

namespace accbridge::velmora {

void MethodPing::handleOutput(const HttpResponse& response, const std::string& /*outputPath*/,
                              const Arguments& /*args*/) {
  platform::printLine(std::to_string(response.status));
}

}  // namespace accbridge::velmora
