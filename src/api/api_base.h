#pragma once

// The base of every service: its command-line identifier and the two
// selections all services share, the method after -method and the output path
// after -o.

#include <string>
#include <utility>
#include <vector>

#include "api/arguments.h"
#include "api/exception/exceptions.h"

namespace accbridge {

class API_BASE {
 public:
  static constexpr const char* ARGS_METHOD = "-method";
  static constexpr const char* ARGS_OUTPUT = "-o";

  explicit API_BASE(std::string identifier) : identifier_(std::move(identifier)) {}
  virtual ~API_BASE() = default;
  API_BASE(const API_BASE&) = delete;
  API_BASE& operator=(const API_BASE&) = delete;

  const std::string& identifier() const { return identifier_; }
  // The texts its -method takes, in its fixed order.
  virtual std::vector<std::string> methodNames() = 0;
  // Selects the method and the output path, runs the method and writes its
  // result. Selection failures throw the outcome exceptions.
  virtual void handleRequest(Arguments& args) = 0;
  // Throws OutputNotFoundException or OutputFilepathNotFoundException.
  static std::string getOutputPath(const Arguments& args) {
    if (!hasFlag(args, ARGS_OUTPUT)) throw OutputNotFoundException();
    auto path = flagValue(args, ARGS_OUTPUT);
    if (!path) throw OutputFilepathNotFoundException();
    return std::move(*path);
  }

 private:
  std::string identifier_;
};

// A service whose methods share the base `Method`, so that selection gives
// that type. Every method has a constant `name`, the text given after -method.
template <typename Method>
class ServiceOf : public API_BASE {
 public:
  using API_BASE::API_BASE;

  // The service's own method instances, in its fixed order.
  virtual std::vector<Method*> getSupportedMethods() = 0;

  std::vector<std::string> methodNames() override {
    std::vector<std::string> names;
    for (const Method* method : getSupportedMethods()) names.push_back(method->name);
    return names;
  }

  // Throws MethodNotFoundException or MethodNotSupportedException.
  Method& getMethod(const Arguments& args) {
    const auto chosen = flagValue(args, ARGS_METHOD);
    if (!chosen) throw MethodNotFoundException();
    for (Method* method : getSupportedMethods()) {
      if (method->name == *chosen) return *method;
    }
    throw MethodNotSupportedException();
  }
};

}  // namespace accbridge
