/*
 * Refuses a run whose -i or -dir is missing or empty, then hands the same arguments to the base
 * class.
 */
#include "api/parser/methods/parse_eracun.h"

#include "api/parser/exceptions/exceptions.h"

namespace accbridge {

void MethodParseEracun::run(const Arguments& args) const {
  const auto xml_path = get_arg_value(args, ARGS_INPUT);
  const auto output_dir = get_arg_value(args, ARGS_DIR);
  if (!xml_path || xml_path->empty() || !output_dir || output_dir->empty()) {
    throw InputFileException(
        "Input XML path, output folder path/name must be provided with -i and -dir flags.");
  }
  // Creates the output folder first, so the check must precede it.
  MethodParseEracunBase::run(args);
}

}  // namespace accbridge
