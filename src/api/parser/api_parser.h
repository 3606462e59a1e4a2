#pragma once

#include <array>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include "api/api_base.h"
#include "api/parser/methods/parse_eracun.h"
#include "api/parser/methods/parse_folder.h"

namespace accbridge::parser {

// The invoice parser service. Unlike the web services it reports how a run
// ended in the file after -o: "OK", or an error code and a description.
class API_PARSER : public ServiceOf<MethodParseEracunBase> {
 public:
  struct ErrorCode {
    const std::type_info* failure;  // matched by exact class
    int error_code;
    const char* description_prefix;
  };
  static const std::array<ErrorCode, 3> ERROR_CODE_MAP;
  static const ErrorCode UNKNOWN_ERROR;

  API_PARSER() : ServiceOf("-api_parser") {}
  std::vector<MethodParseEracunBase*> getSupportedMethods() override {
    return {&METHOD_PARSE_ERACUN, &METHOD_PARSE_FOLDER};
  }
  // Selection failures reach runApi; everything that fails inside the method,
  // and a failure to write "OK", becomes the result text.
  void handleRequest(Arguments& args) override;
  // Writes "error_code: <code>", LF, "description: <prefix><message>".
  void handleError(const std::exception_ptr& error, const std::string& output_path) const;
  // The whole content of the result file, as a text file.
  void handleOutput(const std::string& output, const std::string& outputPath) const;

  static const ErrorCode& errorCodeFor(const std::exception_ptr& error);

  MethodParseEracun METHOD_PARSE_ERACUN;
  MethodParseFolder METHOD_PARSE_FOLDER;
};

}  // namespace accbridge::parser
