/*
 * Takes the output path from the arguments, telling a missing flag from a flag without a value.
 */
#include "api/api_base.h"

namespace accbridge {

std::string API_BASE::getOutputPath(const Arguments& args) {
  if (!hasFlag(args, ARGS_OUTPUT)) throw OutputNotFoundException();
  const auto path = flagValue(args, ARGS_OUTPUT);
  if (!path) throw OutputFilepathNotFoundException();
  return *path;
}

}  // namespace accbridge
