#include "api/eplati/methods/get_bank_statements.h"

#include <stdexcept>

#include "api/exception/exceptions.h"
#include "api/request_base.h"
#include "platform/files/files.h"

namespace accbridge::eplati {

namespace {

const char* kindName(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Null:
      return "null";
    case json::Kind::False:
    case json::Kind::True:
      return "a boolean";
    case json::Kind::Number:
      return "a number";
    case json::Kind::String:
      return "a string";
    case json::Kind::Array:
      return "an array";
    case json::Kind::Object:
      return "an object";
  }
  return "a value";
}

class StatementError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

std::string MethodGetBankStatements::statementFileName(std::size_t number,
                                                       const json::Value& format) {
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  std::string extension = ".txt";
  if (format.isString() && format.text() == "pdf") extension = ".pdf";
  if (format.isString() && format.text() == "camt.053") extension = ".xml";
  return "IZVOD_" + digits + extension;
}

void MethodGetBankStatements::prepareOutput(Answer& answer, const std::string& outputPath) const {
  answer.folder = std::make_unique<platform::OutputFolder>(platform::pathFromUtf8(outputPath));
}

void MethodGetBankStatements::handleOutput(Answer& answer, const std::string& /*outputPath*/,
                                           const Arguments& /*args*/) {
  json::Document listing;
  try {
    listing = responseJson(answer.response);
  } catch (const json::ParseError&) {
    throw ResponseCouldNotBeParsedToJSON();
  }
  answer.folder->keep();

  const json::Value& statements = listing.root();
  switch (statements.kind()) {
    case json::Kind::Array:
      break;
    // Neither is a list of statements. Empty, it lists none; with content,
    // its first entry is taken for a first statement that cannot be saved.
    case json::Kind::Object:
      if (!statements.empty()) throw DownloadFailed(1);
      return;
    case json::Kind::String:
      if (!statements.text().empty()) throw DownloadFailed(1);
      return;
    default:
      throw std::runtime_error(std::string("the bank-data service listed the statements as ") +
                               kindName(statements) + " instead of an array");
  }

  std::size_t number = 1;
  for (const json::Value& statement : statements.children()) {
    try {
      saveStatement(statement, *answer.folder, number);
    } catch (const std::exception&) {
      throw DownloadFailed(static_cast<int>(number));
    }
    ++number;
  }
}

void MethodGetBankStatements::saveStatement(const json::Value& statement,
                                            platform::OutputFolder& folder, std::size_t number) {
  if (!statement.isObject()) throw StatementError("a statement is not an object");
  const json::Value* format = statement.find("format");
  if (format == nullptr) throw StatementError("a statement has no format");
  const std::string fileName = statementFileName(number, *format);

  const json::Value* link = statement.find("downloadLink");
  if (link == nullptr || !link->isString()) throw StatementError("a statement has no link");
  // A NUL would cut the address short and fetch something else.
  if (link->text().find('\0') != std::string_view::npos) {
    throw StatementError("a statement link holds a NUL character");
  }

  platform::HttpRequest request;
  request.verb = "GET";
  request.url = std::string(link->text());
  // Statement links may lead through plain HTTP to a storage server;
  // nothing secret travels with these requests.
  request.allowPlainHttp = true;
  // The whole body first: a transfer cut short must not leave a file that
  // looks like a complete statement.
  const HttpResponse response = http().send(request);
  // An error page (a 404, a server fault, a proxy refusing the link) is not
  // the statement, and saving it as one would report a failure as success.
  if (response.status < 200 || response.status > 299) {
    throw StatementError("a statement link answered with status " +
                         std::to_string(response.status));
  }
  folder.writeFile(platform::pathFromUtf8(fileName), response.body);
}

}  // namespace accbridge::eplati
