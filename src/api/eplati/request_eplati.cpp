#include "api/eplati/request_eplati.h"

#include <system_error>

#include "api/exception/exceptions.h"
#include "api/response_json.h"
#include "json/json_to_xml.h"
#include "platform/files.h"
#include "platform/uuid.h"

namespace accbridge {

EPLATI_REQUEST::EPLATI_REQUEST(platform::HttpClient& http) : REQUEST(http) {
  baseURL = serviceBaseUrl("ACCBRIDGE_EPLATI_ORIGIN", ACCBRIDGE_EPLATI_ORIGIN_DEFAULT, "/api/v1");
}

HttpResponse EPLATI_REQUEST::get(Headers headers) {
  setHeader(headers, "X-Request-ID", platform::newUuidV4());
  return REQUEST::get(std::move(headers));
}

HttpResponse EPLATI_REQUEST::post(Headers headers, const json::ObjectBuilder& body) {
  setHeader(headers, "Content-Type", "application/json");
  setHeader(headers, "X-Request-ID", platform::newUuidV4());
  return REQUEST::post(std::move(headers), body);
}

void EPLATI_REQUEST::handleOutput(const HttpResponse& output, const std::string& outputPath,
                                  const Arguments& /*args*/) {
  std::string document;
  {
    json::Document answer;
    try {
      answer = responseJson(output);
    } catch (const json::ParseError&) {
      throw ResponseCouldNotBeParsedToJSON();
    }
    try {
      document = json::json_to_xml(answer.root(), path, true);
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

}  // namespace accbridge
