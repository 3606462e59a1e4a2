/*
 * Builds a web-service call from the command-line arguments, makes the exchange and hands the
 * answer to the output. prepare() collects the values and lets get() or post() shape the request;
 * run() then readies the output file and sends, and handleOutput() later writes the text. A method
 * that streams calls streamInto() instead, with a pending output already in the answer.
 */
#include "api/request_base.h"

#include "api/exception/exceptions.h"
#include "api/exception/unsendable_value.h"
#include "platform/files/files.h"
#include "platform/system/charset.h"
#include "platform/system/environment.h"

namespace accbridge {

REQUEST::REQUEST(platform::HttpClient& http, std::string name, std::string baseURL,
                 std::string path, std::string method)
    : name(std::move(name)),
      baseURL(std::move(baseURL)),
      path(std::move(path)),
      method(std::move(method)),
      http_(http) {}

// The joining slash is added here, so a path with a leading slash would double it. Headers are
// collected before parameters, so when one of each is missing, the header is the one reported.
platform::HttpRequest REQUEST::prepare(const Arguments& args) const {
  // The path first: a method that cannot form it stops before any name is
  // looked up.
  std::string url = baseURL + "/" + pathFor(args);
  Headers headers;
  json::ObjectBuilder body;
  for (const std::string& header : getRequiredHeaders()) {
    auto value = flagValue(args, "-" + header);
    if (!value) throw HeaderNotProvidedException(header);
    requireSendable("-" + header, *value);
    setHeader(headers, header, std::move(*value));
  }
  for (const std::string& header : getOptionalHeaders()) {
    if (auto value = flagValue(args, "-" + header)) {
      requireSendable("-" + header, *value);
      setHeader(headers, header, std::move(*value));
    }
  }
  for (const std::string& param : getRequiredParams()) {
    auto value = flagValue(args, "-" + param);
    if (!value) throw ParameterNotProvidedException(param);
    setParameter(body, param, std::move(*value));
  }
  // An absent optional parameter is left out of the body altogether, not sent as an empty string.
  for (const std::string& param : getOptionalParams()) {
    if (auto value = flagValue(args, "-" + param)) setParameter(body, param, std::move(*value));
  }
  // get() takes no body: for a GET, collected parameters are only checked for presence, and an
  // argument reaches the URL through pathFor(). Any other verb text goes out as POST.
  if (method == "GET") return get(std::move(url), std::move(headers));
  return post(std::move(url), std::move(headers), body);
}

Answer REQUEST::run(Arguments& args, const std::string& outputPath) {
  // In this order: a missing name touches no file, and an output that
  // cannot be written sends nothing.
  const platform::HttpRequest request = prepare(args);
  Answer answer;
  prepareOutput(answer, outputPath);
  answer.response = http_.send(request);
  return answer;
}

void REQUEST::prepareOutput(Answer& answer, const std::string& outputPath) const {
  answer.target = std::make_unique<platform::OutputTarget>(platform::pathFromUtf8(outputPath));
}

Answer REQUEST::streamInto(const platform::HttpRequest& request, Answer answer) const {
  answer.response.status = http_.stream(request, *answer.output);
  // Reached only when stream() returns; if it throws, the answer held here is destroyed
  // uncommitted and the output file stays as it was.
  answer.output->finish();
  return answer;
}

platform::HttpRequest REQUEST::get(std::string url, Headers headers) const {
  platform::HttpRequest request;
  request.verb = "GET";
  request.url = std::move(url);
  request.headers = std::move(headers);
  return request;
}

platform::HttpRequest REQUEST::post(std::string url, Headers headers,
                                    const json::ObjectBuilder& body) const {
  platform::HttpRequest request;
  request.verb = "POST";
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.body = body.toJson();
  return request;
}

void REQUEST::setParameter(json::ObjectBuilder& body, const std::string& name,
                           std::string value) const {
  body.setString(name, std::move(value));
}

void REQUEST::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                           const Arguments& /*args*/) {
  // Needs the target that the default prepareOutput() sets, so an override that leaves it empty
  // must come with its own handleOutput().
  platform::commitText(*answer.target, answer.response.text());
}

json::Document responseJson(const HttpResponse& response) {
  if (response.declaresUtf8()) return json::Document::parse(response.body);
  const std::string name = response.charset();
  auto decoded = platform::decodeCharset(response.body, name);
  if (!decoded) throw json::ParseError("the body does not decode as " + name);
  // The decoded text is local to this function, so the document takes ownership of it; the UTF-8
  // branch can parse the response's own body in place.
  return json::Document::parseOwned(std::move(*decoded));
}

void setHeader(Headers& headers, const std::string& name, std::string value) {
  // Names are compared exactly, so two spellings that differ in case are kept as two headers.
  for (auto& header : headers) {
    if (header.first == name) {
      header.second = std::move(value);
      return;
    }
  }
  headers.emplace_back(name, std::move(value));
}

std::string serviceBaseUrl(const char* originVariable, const char* builtInOrigin,
                           const char* basePath) {
  std::string origin = platform::environmentValue(originVariable).value_or(builtInOrigin);
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  // The base path brings its own leading slash: origin "host//" with "/v1" gives "host/v1".
  return origin + basePath;
}

}  // namespace accbridge
