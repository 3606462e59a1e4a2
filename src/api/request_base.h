#pragma once

#include <string>
#include <vector>

#include "api/api_base.h"
#include "json/json_object_builder.h"
#include "platform/http_client.h"

namespace accbridge {

using platform::Headers;
using platform::HttpResponse;

// The base of every web-service method: where its call goes, which names it
// collects from the argument vector, one exchange, and the default output (the
// response text written to the output file).
class REQUEST : public MethodBase {
 public:
  explicit REQUEST(platform::HttpClient& http) : http_(http) {}

  const std::string& methodName() const override { return name; }

  virtual std::vector<std::string> getRequiredParams() const = 0;
  virtual std::vector<std::string> getRequiredHeaders() const = 0;
  virtual std::vector<std::string> getOptionalParams() const = 0;
  virtual std::vector<std::string> getOptionalHeaders() const = 0;

  // Collects headers and parameters, then makes one exchange. Throws
  // HeaderNotProvidedException / ParameterNotProvidedException before sending.
  virtual HttpResponse run(Arguments& args);
  virtual HttpResponse get(Headers headers);
  virtual HttpResponse post(Headers headers, const json::ObjectBuilder& body);
  // Writes the body text as a text output file, whatever the status.
  virtual void handleOutput(const HttpResponse& response, const std::string& outputPath,
                            const Arguments& args);

  std::string name;
  std::string baseURL;
  std::string path;
  std::string method;

 protected:
  std::string url() const { return baseURL + "/" + path; }
  // The exchange that post() makes, for a method that receives the answer
  // some other way than whole in memory.
  platform::HttpRequest postRequest(Headers headers, const json::ObjectBuilder& body) const;
  platform::HttpClient& http() { return http_; }

 private:
  platform::HttpClient& http_;
};

// Stores a header under its own name; a name already present keeps its place.
void setHeader(Headers& headers, const std::string& name, std::string value);

// Base URL of a service: its origin (a build constant, or the environment
// variable of the same name) followed by the service's fixed base path.
std::string serviceBaseUrl(const char* originVariable, const char* builtInOrigin,
                           const char* basePath);

}  // namespace accbridge
