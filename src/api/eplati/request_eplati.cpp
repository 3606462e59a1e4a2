/*
 * Builds bank-data requests and converts their answers to XML while they arrive. run prepares the
 * request, then the output, then a sink on that output, and only then streams the body in;
 * handleOutput later commits what the sink holds. get and post add their headers and leave the
 * rest to REQUEST.
 */
#include "api/eplati/request_eplati.h"

#include "api/eplati/xml_answer_sink.h"
#include "api/exception/exceptions.h"
#include "platform/files/files.h"
#include "platform/system/console.h"
#include "platform/system/uuid.h"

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
  // For example, ownerAccount with the value X1 becomes {"ownerAccount": {"iban": "X1"}}, while
  // companyId stays a plain parameter.
  if (name != "debtorAccount" && name != "ownerAccount") {
    REQUEST::setParameter(body, name, std::move(value));
    return;
  }
  json::ObjectBuilder account;
  account.setString("iban", std::move(value));
  body.setObject(name, std::move(account));
}

void EPLATI_REQUEST::prepareWritableOutput(Answer& answer, const std::string& outputPath) const {
  // Only a FileError is turned into ResponseWriterFailed; other exceptions pass through unchanged.
  try {
    prepareOutput(answer, outputPath);
  } catch (const platform::FileError& error) {
    // Callers act on this line for an output that cannot be written; it now
    // comes before anything is sent, and the reason goes to stderr.
    platform::printDiagnostic(std::string("accbridge: ") + error.what());
    throw ResponseWriterFailed();
  }
}

Answer EPLATI_REQUEST::run(Arguments& args, const std::string& outputPath) {
  // The request is prepared before the output, so if this throws, the output has not been touched.
  const platform::HttpRequest request = prepare(args);
  Answer answer;
  prepareWritableOutput(answer, outputPath);
  // This dereferences target, so prepareOutput must have set it. A method whose prepareOutput
  // fills only the folder, as MethodGetBankStatements does, needs its own run.
  answer.output = std::make_unique<XmlAnswerSink>(path, *answer.target);
  return streamInto(request, std::move(answer));
}

void EPLATI_REQUEST::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                                  const Arguments& /*args*/) {
  // Relies on the sink that run stored in the answer; a method that replaces run without setting
  // output must replace this too.
  answer.output->commit();
}

}  // namespace accbridge::eplati
