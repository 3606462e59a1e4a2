/*
 * Runs the chosen parse method and turns its outcome into the text of one result file. Success and
 * failure both end in handleOutput; a failure first passes through errorCodeFor, which picks code
 * and prefix. An exception thrown while the error text is being written leaves handleRequest.
 */
#include "api/parser/api_parser.h"

#include <typeindex>

#include "api/parser/exceptions/exceptions.h"
#include "platform/files/output_target.h"

namespace accbridge::parser {

const std::array<API_PARSER::ErrorCode, 3> API_PARSER::ERROR_CODE_MAP = {{
    {&typeid(InputFileException), 100, "Input error - "},
    {&typeid(OutputFileException), 200, "Output error - "},
    {&typeid(ProcessingException), 300, "Processing error - "},
}};
const API_PARSER::ErrorCode API_PARSER::UNKNOWN_ERROR = {nullptr, 999, "Unknown error - "};

void API_PARSER::handleRequest(Arguments& args) {
  const MethodParseEracunBase& selected = getMethod(args);
  // Fetched before the try, since the catch needs the path to report anything.
  const std::string outputPath = getOutputPath(args);
  try {
    selected.run(args);
    handleOutput("OK", outputPath);
  } catch (...) {
    handleError(std::current_exception(), outputPath);
  }
}

const API_PARSER::ErrorCode& API_PARSER::errorCodeFor(const std::exception_ptr& error) {
  try {
    // Rethrowing gives access to the object behind the pointer; catching by reference keeps its
    // dynamic type.
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    for (const ErrorCode& entry : ERROR_CODE_MAP) {
      // A class derived from InputFileException matches no entry, so it gets 999, not 100.
      if (std::type_index(typeid(failure)) == std::type_index(*entry.failure)) return entry;
    }
  } catch (...) {
  }
  return UNKNOWN_ERROR;
}

void API_PARSER::handleError(const std::exception_ptr& error,
                             const std::string& output_path) const {
  const ErrorCode& code = errorCodeFor(error);
  // A ProcessingException with message "x" gives "error_code: 300", then "description: Processing
  // error - x".
  handleOutput("error_code: " + std::to_string(code.error_code) +
                   "\ndescription: " + code.description_prefix + messageOf(error),
               output_path);
}

void API_PARSER::handleOutput(const std::string& output, const std::string& outputPath) const {
  // Whole or not at all: a caller that finds "OK" or an error code never
  // finds a cut one, nor an old result made unreadable.
  platform::OutputTarget target(platform::pathFromUtf8(outputPath));
  platform::commitText(target, output);
}

}  // namespace accbridge::parser
