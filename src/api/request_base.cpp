#include "api/request_base.h"

#include "api/exception/exceptions.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace accbridge {

namespace {

// These two carry an account number, which the services expect as {"iban": ...}.
bool isAccountParameter(const std::string& name) {
  return name == "debtorAccount" || name == "ownerAccount";
}

}  // namespace

HttpResponse REQUEST::run(Arguments& args) {
  Headers headers;
  json::ObjectBuilder body;
  for (const std::string& header : getRequiredHeaders()) {
    auto value = flagValue(args, "-" + header);
    if (!value) throw HeaderNotProvidedException(header);
    setHeader(headers, header, std::move(*value));
  }
  for (const std::string& header : getOptionalHeaders()) {
    if (auto value = flagValue(args, "-" + header)) setHeader(headers, header, std::move(*value));
  }
  for (const std::string& param : getRequiredParams()) {
    auto value = flagValue(args, "-" + param);
    if (!value) throw ParameterNotProvidedException(param);
    body.setString(param, std::move(*value));
  }
  for (const std::string& param : getOptionalParams()) {
    auto value = flagValue(args, "-" + param);
    if (!value) continue;
    if (isAccountParameter(param)) {
      json::ObjectBuilder account;
      account.setString("iban", std::move(*value));
      body.setObject(param, std::move(account));
    } else {
      body.setString(param, std::move(*value));
    }
  }
  if (method == "GET") return get(std::move(headers));
  return post(std::move(headers), body);
}

HttpResponse REQUEST::get(Headers headers) {
  platform::HttpRequest request;
  request.verb = "GET";
  request.url = url();
  request.headers = std::move(headers);
  return http_.send(request);
}

HttpResponse REQUEST::post(Headers headers, const json::ObjectBuilder& body) {
  return http_.send(postRequest(std::move(headers), body));
}

platform::HttpRequest REQUEST::postRequest(Headers headers, const json::ObjectBuilder& body) const {
  platform::HttpRequest request;
  request.verb = "POST";
  request.url = url();
  request.headers = std::move(headers);
  request.body = body.toJson();
  return request;
}

void REQUEST::handleOutput(const HttpResponse& response, const std::string& outputPath,
                           const Arguments& /*args*/) {
  platform::writeTextFile(platform::pathFromUtf8(outputPath), response.text());
}

void setHeader(Headers& headers, const std::string& name, std::string value) {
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
  return origin + basePath;
}

}  // namespace accbridge
