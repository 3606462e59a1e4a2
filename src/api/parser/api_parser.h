#pragma once

#include <array>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include "api/api_base.h"
#include "api/parser/methods/parse_eracun.h"
#include "api/parser/methods/parse_folder.h"

namespace accbridge {

// The invoice parser service. Unlike the web services it reports how a run
// ended in the file after -o: "OK", or an error code and a description.
class API_PARSER : public API_BASE {
 public:
  struct ErrorCode {
    const std::type_info* failure;  // matched by exact class
    int error_code;
    const char* description_prefix;
  };
  static const std::array<ErrorCode, 3> ERROR_CODE_MAP;
  static const ErrorCode UNKNOWN_ERROR;

  // They hold nothing but their constant name, so one instance of each
  // serves every run.
  static MethodParseEracun METHOD_PARSE_ERACUN;
  static MethodParseFolder METHOD_PARSE_FOLDER;

  API_PARSER();
  std::vector<MethodBase*> getSupportedMethods() override;
  // Selection failures reach runApi; everything that fails inside the method,
  // and a failure to write "OK", becomes the result text.
  void handleRequest(Arguments& args) override;
  // Writes "error_code: <code>", LF, "description: <prefix><message>".
  void handleError(const std::exception_ptr& error, const std::string& output_path) const;
  // The whole content of the result file, as a text file.
  void handleOutput(const std::string& output, const std::string& outputPath) const;

  static const ErrorCode& errorCodeFor(const std::exception_ptr& error);
};

}  // namespace accbridge
