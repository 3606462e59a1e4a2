#pragma once

#include <string>
#include <vector>

#include "api/arguments.h"

namespace accbridge {

// What selection needs to know of a method, web request or parser method alike.
class MethodBase {
 public:
  virtual ~MethodBase() = default;
  virtual const std::string& methodName() const = 0;
};

// The base of every service: its command-line identifier and the two
// selections all services share, the method after -method and the output path
// after -o.
class API_BASE {
 public:
  static constexpr const char* ARGS_METHOD = "-method";
  static constexpr const char* ARGS_OUTPUT = "-o";

  API_BASE() = default;
  virtual ~API_BASE() = default;
  API_BASE(const API_BASE&) = delete;
  API_BASE& operator=(const API_BASE&) = delete;

  const std::string& identifier() const { return identifier_; }
  virtual void handleRequest(Arguments& args);
  // The service's own method instances, in its fixed order.
  virtual std::vector<MethodBase*> getSupportedMethods() = 0;
  // Throws MethodNotFoundException or MethodNotSupportedException.
  MethodBase& getMethod(const Arguments& args);
  // Throws OutputNotFoundException or OutputFilepathNotFoundException.
  std::string getOutputPath(const Arguments& args) const;

 protected:
  std::string identifier_ = "default";
};

}  // namespace accbridge
