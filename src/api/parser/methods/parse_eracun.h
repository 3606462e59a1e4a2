/*
 * Converts a single invoice: checks the two required flags, then leaves reading, extraction and
 * CSV writing to the base class.
 */
#pragma once

#include "api/parser/exceptions/exceptions.h"
#include "api/parser/methods/parse_main.h"

namespace accbridge::parser {

// One invoice file into header.csv and body.csv of the folder after -dir.
class MethodParseEracun : public MethodParseEracunBase {
 public:
  MethodParseEracun() : MethodParseEracunBase("ParseEracun") {}

  void run(const Arguments& args) const override {
    const auto xml_path = get_arg_value(args, ARGS_INPUT);
    const auto output_dir = get_arg_value(args, ARGS_DIR);
    // The base run rejects only absent values, with std::invalid_argument; an empty path has to be
    // caught here.
    if (!xml_path || xml_path->empty() || !output_dir || output_dir->empty()) {
      throw InputFileException(
          "Input XML path, output folder path/name must be provided with -i and -dir flags.");
    }
    MethodParseEracunBase::run(args);
  }
};

}  // namespace accbridge::parser
