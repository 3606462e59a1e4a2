#include "api/eplati/request_eplati.h"

#include <system_error>

#include "api/eplati/xml_answer_sink.h"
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

Answer EPLATI_REQUEST::run(Arguments& args, const std::string& outputPath) {
  const platform::HttpRequest request = prepare(args);
  auto sink = std::make_unique<XmlAnswerSink>(path, platform::pathFromUtf8(outputPath));
  Answer answer;
  answer.response.status = http().stream(request, *sink);
  sink->finish();
  answer.converted = std::move(sink);
  return answer;
}

void EPLATI_REQUEST::handleOutput(Answer& answer, const std::string& outputPath,
                                  const Arguments& /*args*/) {
  if (auto* sink = dynamic_cast<XmlAnswerSink*>(answer.converted.get())) {
    sink->commit();
    return;
  }
  // An answer held whole (a test's, or a caller's own) goes the same way.
  XmlAnswerSink sink(path, platform::pathFromUtf8(outputPath));
  sink.start(answer.response.status, answer.response.contentType);
  sink.append(answer.response.body);
  sink.finish();
  sink.commit();
}

}  // namespace accbridge::eplati
