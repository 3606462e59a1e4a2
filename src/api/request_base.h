#pragma once

// The base of every web-service method: where its call goes, which names it
// collects from the argument vector, one exchange, and the default output (the
// response text written to the output file).

#include <memory>
#include <string>
#include <vector>

#include "api/arguments.h"
#include "api/pending_output.h"
#include "json/json.h"
#include "json/json_object_builder.h"
#include "platform/files/output_folder.h"
#include "platform/files/output_target.h"
#include "platform/http/http_client.h"

namespace accbridge {

using platform::Headers;
using platform::HttpResponse;

// What an exchange gives a method's output: the response (its status and
// content type, and its body when the method holds the answer in memory), the
// output prepared before the request went out, and, for a method that takes
// the answer while it arrives, what it made of it.
struct Answer {
  HttpResponse response;
  // The output file; none for a method that writes none, or several.
  std::unique_ptr<platform::OutputTarget> target;
  // The output folder of a method that writes several files.
  std::unique_ptr<platform::OutputFolder> folder;
  // Refers to `target`, so it is declared after it and goes first.
  std::unique_ptr<PendingOutput> output;
};

class REQUEST {
 public:
  REQUEST(platform::HttpClient& http, std::string name, std::string baseURL, std::string path,
          std::string method);
  virtual ~REQUEST() = default;
  REQUEST(const REQUEST&) = delete;
  REQUEST& operator=(const REQUEST&) = delete;

  // Fixed for the life of the program.
  const std::string name;     // the text given after -method
  const std::string baseURL;  // the service's origin and base path
  const std::string path;     // below baseURL
  const std::string method;   // "GET" or "POST"

  // Each name is looked up as "-" followed by the name.
  virtual std::vector<std::string> getRequiredParams() const { return {}; }
  virtual std::vector<std::string> getRequiredHeaders() const { return {}; }
  virtual std::vector<std::string> getOptionalParams() const { return {}; }
  virtual std::vector<std::string> getOptionalHeaders() const { return {}; }

  // The path of a call with these arguments: `path`, unless the method puts
  // an argument into it.
  virtual std::string pathFor(const Arguments& /*args*/) const { return path; }

  // Collects headers and parameters, prepares the output, then makes one
  // exchange whose body is held in memory. Throws HeaderNotProvidedException /
  // ParameterNotProvidedException, UnsendableValue for a header or path value
  // with a control character, and platform::FileError for an output that
  // cannot be written, before sending.
  virtual Answer run(Arguments& args, const std::string& outputPath);
  // Writes the body text as a text output file, whatever the status. A
  // method that made a pending output in run() commits it here instead.
  virtual void handleOutput(Answer& answer, const std::string& outputPath, const Arguments& args);
  // Makes sure, before the request goes out, that the output can be written:
  // by default the output file at `outputPath`, put in `answer.target`.
  // Throws platform::FileError.
  virtual void prepareOutput(Answer& answer, const std::string& outputPath) const;

 protected:
  // The collected call: its path, the headers and the parameters found in
  // `args`, as get() or post() makes it.
  platform::HttpRequest prepare(const Arguments& args) const;
  // One exchange whose body goes into `answer.output` as it arrives; the
  // answer gains the status, its output not yet committed.
  Answer streamInto(const platform::HttpRequest& request, Answer answer) const;
  // The exchange of each verb; a service adds its own headers here.
  virtual platform::HttpRequest get(std::string url, Headers headers) const;
  virtual platform::HttpRequest post(std::string url, Headers headers,
                                     const json::ObjectBuilder& body) const;
  // Puts one collected parameter into the body, as a JSON string.
  virtual void setParameter(json::ObjectBuilder& body, const std::string& name,
                            std::string value) const;

  platform::HttpClient& http() const { return http_; }

 private:
  platform::HttpClient& http_;
};

// The body of a response decoded strictly by its charset and parsed as JSON.
// Throws json::ParseError, a body that does not decode included. The document
// may point into the response, so it must not outlive it.
json::Document responseJson(const HttpResponse& response);

// Stores a header under its own name; a name already present keeps its place.
void setHeader(Headers& headers, const std::string& name, std::string value);

// Base URL of a service: its origin (a build constant, or the environment
// variable of the same name) followed by the service's fixed base path.
std::string serviceBaseUrl(const char* originVariable, const char* builtInOrigin,
                           const char* basePath);

}  // namespace accbridge
