#include "api/eplati/request_eplati.h"

#include <system_error>

#include "api/exception/exceptions.h"
#include "api/request_base.h"
#include "json/json_to_xml.h"
#include "platform/files.h"
#include "platform/uuid.h"

namespace accbridge::eplati {

EPLATI_REQUEST::EPLATI_REQUEST(platform::HttpClient& http, std::string name, std::string path)
    : REQUEST(http, std::move(name),
              serviceBaseUrl("ACCBRIDGE_EPLATI_ORIGIN", ACCBRIDGE_EPLATI_ORIGIN_DEFAULT, "/api/v1"),
              std::move(path), "POST") {}

platform::HttpRequest EPLATI_REQUEST::get(std::string url, Headers headers) const {
  setHeader(headers, "X-Request-ID", platform::newUuidV4());
  return REQUEST::get(std::move(url), std::move(headers));
}

platform::HttpRequest EPLATI_REQUEST::post(std::string url, Headers headers,
                                           const json::ObjectBuilder& body) const {
  setHeader(headers, "Content-Type", "application/json");
  setHeader(headers, "X-Request-ID", platform::newUuidV4());
  return REQUEST::post(std::move(url), std::move(headers), body);
}

// These two carry an account number, which the service expects as {"iban": ...}.
void EPLATI_REQUEST::setParameter(json::ObjectBuilder& body, const std::string& name,
                                  std::string value) const {
  if (name != "debtorAccount" && name != "ownerAccount") {
    REQUEST::setParameter(body, name, std::move(value));
    return;
  }
  json::ObjectBuilder account;
  account.setString("iban", std::move(value));
  body.setObject(name, std::move(account));
}

void EPLATI_REQUEST::handleOutput(Answer& answer, const std::string& outputPath,
                                  const Arguments& /*args*/) {
  std::string document;
  {
    json::Document parsed;
    try {
      parsed = responseJson(answer.response);
    } catch (const json::ParseError&) {
      throw ResponseCouldNotBeParsedToJSON();
    }
    try {
      document = json::json_to_xml(parsed.root(), path, true);
    } catch (const json::XmlConversionError&) {
      throw ResponseCouldNotBeParsedToXML();
    }
  }
  if (document.empty()) throw RequestCompletedWithEmptyResponse();
  try {
    platform::writeTextFile(platform::pathFromUtf8(outputPath), document);
  } catch (const platform::FileError&) {
    throw ResponseWriterFailed();
  } catch (const std::system_error&) {  // a path the file system cannot take
    throw ResponseWriterFailed();
  }
}

}  // namespace accbridge::eplati
