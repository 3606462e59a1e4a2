#include "api/api_base.h"

#include "api/exception/exceptions.h"
#include "platform/console.h"

namespace accbridge {

void API_BASE::handleRequest(Arguments& /*args*/) {
  platform::printLine("Handle request not implemented");
}

MethodBase& API_BASE::getMethod(const Arguments& args) {
  const auto chosen = flagValue(args, ARGS_METHOD);
  if (!chosen) throw MethodNotFoundException();
  for (MethodBase* method : getSupportedMethods()) {
    if (method->methodName() == *chosen) return *method;
  }
  throw MethodNotSupportedException();
}

std::string API_BASE::getOutputPath(const Arguments& args) const {
  if (!hasFlag(args, ARGS_OUTPUT)) throw OutputNotFoundException();
  const auto path = flagValue(args, ARGS_OUTPUT);
  if (!path) throw OutputFilepathNotFoundException();
  return *path;
}

}  // namespace accbridge
