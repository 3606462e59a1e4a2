// Argument collection: selection of the service, the method and the output
// path, the e-invoice upload's argument rewriting, and the collection of
// parameters into a request, with a client that records the request instead
// of sending it.
//
// Input: the argument vector's elements separated by NUL bytes (the program
// path is put first). Checks, against the rules written out here once more:
// the outcome exception raised when something is missing (and which name it
// carries), or else the request itself: verb, URL, headers, and a JSON body
// whose members are exactly the declared names present, in declared order,
// each holding the value after the flag's first occurrence.
//
// Each input runs in a scratch folder holding the only files an upload can
// name: "/" is taken out of every element. The parser service, which reads
// and writes files wherever it is told, is checked for its selection only.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "api/exception/exceptions.h"
#include "api/exception/unsendable_value.h"
#include "api/parser/api_parser.h"
#include "api/request_base.h"
#include "api/web_service.h"
#include "json/json.h"
#include "platform/files/files.h"
#include "registry.h"
#include "support/fuzz_support.h"
#include "text/utf8.h"

using namespace accbridge;
using accbridge::fuzz::fail;

namespace {

// Thrown by the client once it holds the request, so that no output follows.
struct Sent {};

class RecordingClient : public platform::HttpClient {
 public:
  platform::HttpResponse send(const platform::HttpRequest& request) override {
    if (request_) fail("a run made a second exchange");
    request_ = request;
    throw Sent{};
  }
  int stream(const platform::HttpRequest& request, platform::BodySink& /*sink*/) override {
    return send(request).status;
  }
  std::optional<platform::HttpRequest> take() { return std::exchange(request_, std::nullopt); }

 private:
  std::optional<platform::HttpRequest> request_;
};

constexpr std::string_view kDocument = "\xEF\xBB\xBF<Invoice>\r\n  <ID>1</ID>\r\r\n</Invoice>\r";
constexpr std::string_view kDocumentText = "\xEF\xBB\xBF<Invoice>\n  <ID>1</ID>\n\n</Invoice>\n";

std::optional<std::string> value(const Arguments& args, std::string_view flag) {
  const auto at = std::find(args.begin(), args.end(), flag);
  if (at == args.end() || at + 1 == args.end()) return std::nullopt;
  return *(at + 1);
}

// A path the file system can name: no part longer than a name may be, and
// the whole within the longest path. A longer one is known to fail before
// the request.
bool fitsFileSystem(const std::string& output) {
  constexpr std::size_t kLongestName = 255;
  constexpr std::size_t kLongestPath = 4095;
  if (output.size() > kLongestPath) return false;
  for (const auto& part : std::filesystem::path(output)) {
    if (part.native().size() > kLongestName) return false;
  }
  return true;
}

// Whether a run can prepare its output in the scratch folder, whose only
// folder is "folder.xml" (names hold no "/"): a file output needs a name that
// is not a folder; the statements need a folder, or a name to create one by.
bool outputPreparable(const std::string& service, const std::string& method,
                      const std::string& output) {
  if (service == "-api_velmora" && method == "ping") return true;  // writes no file
  std::error_code error;
  const auto status = std::filesystem::status(output, error);
  if (service == "-api_eplati" && method == "GetBankStatements") {
    constexpr std::size_t kLongestName = 255;
    return !output.empty() && output.size() <= kLongestName &&
           (!std::filesystem::exists(status) || std::filesystem::is_directory(status));
  }
  return !output.empty() && fitsFileSystem(output) && !std::filesystem::is_directory(status);
}

// The vector as the upload leaves it: the first -file pair moved to the end,
// with the document's text, when the document can be read.
Arguments afterUpload(Arguments args) {
  const auto at = std::find(args.begin(), args.end(), "-file");
  if (at == args.end() || at + 1 == args.end()) return args;
  std::string text;
  if (*(at + 1) == "doc.xml") {
    text = kDocumentText;
  } else if (*(at + 1) == "empty.xml") {
    text.clear();
  } else {
    return args;  // missing, a folder, or not UTF-8: the path itself is sent
  }
  args.erase(at, at + 2);
  args.emplace_back("-file");
  args.push_back(text);
  return args;
}

// Every byte outside letters, digits and "-._~" as %XX, and a segment of
// only dots encoded whole, so that the id is one segment of data.
std::string asPathSegment(const std::string& id) {
  const bool dots = id == "." || id == "..";
  std::string segment;
  for (const char c : id) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain && !dots) {
      segment += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      segment += hex;
    }
  }
  return segment;
}

bool isUuidV4(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

struct Member {
  std::string name;
  std::string text;
  bool account = false;  // sent as {"iban": text}
};

bool allUtf8(const std::vector<Member>& members) {
  return std::all_of(members.begin(), members.end(),
                     [](const Member& member) { return text::isValidUtf8(member.text); });
}

void checkBody(const std::string& body, const std::vector<Member>& expected) {
  json::Document document;
  try {
    document = json::Document::parse(body);
  } catch (const json::ParseError& error) {
    fail("the request body is not JSON", error.what());
  }
  const json::Value& root = document.root();
  FUZZ_CHECK(root.isObject() && root.size() == expected.size(), "the body's members");
  std::size_t i = 0;
  for (const json::Value& member : root.children()) {
    const Member& want = expected[i++];
    FUZZ_CHECK(member.name() == want.name, "a body member's name or place");
    if (want.account) {
      FUZZ_CHECK(member.isObject() && member.size() == 1, "an account member's shape");
      const json::Value& iban = member.children().front();
      FUZZ_CHECK(iban.name() == "iban" && iban.isString() && iban.text() == want.text,
                 "an account member's iban");
    } else {
      FUZZ_CHECK(member.isString() && member.text() == want.text, "a body member's value");
    }
  }
}

template <typename Outcome>
bool raised(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Outcome&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The parser reads and writes files wherever its arguments point, so it is
// asked for its selection only: the method, then the output path.
void checkSelection(parser::API_PARSER& api, const Arguments& given) {
  std::exception_ptr error;
  try {
    const parser::MethodParseEracunBase& method = api.getMethod(given);
    FUZZ_CHECK(method.name == *value(given, "-method"), "the method selected");
    const std::string output = api.getOutputPath(given);
    FUZZ_CHECK(output == *value(given, "-o"), "the output path");
    return;
  } catch (...) {
    error = std::current_exception();
  }
  const auto methodName = value(given, "-method");
  if (!methodName) {
    FUZZ_CHECK(raised<MethodNotFoundException>(error), "a missing -method");
    return;
  }
  bool known = false;
  for (const parser::MethodParseEracunBase* candidate : api.getSupportedMethods()) {
    known = known || candidate->name == *methodName;
  }
  if (!known) {
    FUZZ_CHECK(raised<MethodNotSupportedException>(error), "an unknown method");
  } else if (std::find(given.begin(), given.end(), "-o") == given.end()) {
    FUZZ_CHECK(raised<OutputNotFoundException>(error), "a missing -o");
  } else {
    FUZZ_CHECK(raised<OutputFilepathNotFoundException>(error), "-o standing last");
  }
}

void exercise(API_BASE& api, RecordingClient& http, const Arguments& given) {
  if (api.identifier() == "-api_parser") {
    checkSelection(dynamic_cast<parser::API_PARSER&>(api), given);
    return;
  }
  Arguments args = given;
  std::exception_ptr error;
  try {
    api.handleRequest(args);
    fail("a web-service run ended without an exchange");
  } catch (const Sent&) {
  } catch (...) {
    error = std::current_exception();
  }
  const std::optional<platform::HttpRequest> request = http.take();

  const auto methodName = value(given, "-method");
  if (!methodName) {
    FUZZ_CHECK(error && raised<MethodNotFoundException>(error), "a missing -method");
    return;
  }
  REQUEST* method = nullptr;
  for (REQUEST* candidate : dynamic_cast<WebService&>(api).getSupportedMethods()) {
    if (candidate->name == *methodName) {
      method = candidate;
      break;
    }
  }
  if (method == nullptr) {
    FUZZ_CHECK(error && raised<MethodNotSupportedException>(error), "an unknown method");
    return;
  }
  if (std::find(given.begin(), given.end(), "-o") == given.end()) {
    FUZZ_CHECK(error && raised<OutputNotFoundException>(error), "a missing -o");
    return;
  }
  if (!value(given, "-o")) {
    FUZZ_CHECK(error && raised<OutputFilepathNotFoundException>(error), "-o standing last");
    return;
  }

  std::string path = method->path;
  Arguments expectedArgs = given;
  if (*methodName == "NotifyImport" && api.identifier() == "-api_eracun") {
    const auto id = value(given, "-ElectronicId");
    if (!id) {
      FUZZ_CHECK(error && !request, "NotifyImport without an id must end the run");
      return;
    }
    // A control character cannot travel in a URL: nothing is sent.
    const bool control = std::any_of(id->begin(), id->end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (control) {
      FUZZ_CHECK(error && raised<UnsendableValue>(error) && !request,
                 "an id with a control character must stop the request");
      return;
    }
    path = "NotifyImport/" + asPathSegment(*id);
  }
  if (*methodName == "Send" && api.identifier() == "-api_eracun") expectedArgs = afterUpload(given);
  FUZZ_CHECK(args == expectedArgs, "the argument vector after the run's preparation");

  std::vector<Member> members;
  for (const std::string& name : method->getRequiredHeaders()) {
    if (!value(expectedArgs, "-" + name)) {
      FUZZ_CHECK(error && raised<HeaderNotProvidedException>(error), "a missing header");
      return;
    }
  }
  for (const std::string& name : method->getRequiredParams()) {
    const auto text = value(expectedArgs, "-" + name);
    if (!text) {
      bool named = false;
      try {
        std::rethrow_exception(error ? error : std::make_exception_ptr(Sent{}));
      } catch (const ParameterNotProvidedException& missing) {
        named = missing.paramName == name;
      } catch (...) {
      }
      FUZZ_CHECK(named, "the first missing parameter in declared order");
      return;
    }
    members.push_back({name, *text, false});
  }
  for (const std::string& name : method->getOptionalParams()) {
    if (const auto text = value(expectedArgs, "-" + name)) {
      members.push_back({name, *text, name == "debtorAccount" || name == "ownerAccount"});
    }
  }
  // A body value that is not UTF-8 cannot travel in JSON unchanged: a POST
  // stops before its request; a GET sends no body and is not concerned.
  if (method->method == "POST" && !allUtf8(members)) {
    bool refused = false;
    try {
      std::rethrow_exception(error ? error : std::make_exception_ptr(Sent{}));
    } catch (const std::invalid_argument&) {
      refused = true;
    } catch (...) {
    }
    FUZZ_CHECK(refused && !request, "a body value that is not UTF-8 must stop the request");
    return;
  }
  // The output is prepared once the names are collected and before the
  // request goes out: one that cannot be written ends the run unsent.
  if (!outputPreparable(api.identifier(), *methodName, *value(given, "-o"))) {
    bool refused = false;
    try {
      std::rethrow_exception(error ? error : std::make_exception_ptr(Sent{}));
    } catch (const platform::FileError&) {
      refused = true;
    } catch (const ResponseWriterFailed&) {
      // Bank data tells of it with its outcome line, still before sending.
      refused = api.identifier() == "-api_eplati" && *methodName != "GetBankStatements";
    } catch (...) {
    }
    FUZZ_CHECK(refused && !request, "an output that cannot be written must stop the request");
    return;
  }
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& failure) {
      fail("a run with every name given failed", failure.what());
    } catch (...) {
      fail("a run with every name given failed");
    }
  }
  FUZZ_CHECK(request.has_value(), "no request was made");
  FUZZ_CHECK(request->verb == method->method, "the request's verb");
  FUZZ_CHECK(request->url == method->baseURL + "/" + path, "the request's URL");
  // Redirects are followed as every request follows them; what they may
  // take where is the redirect policy's to decide, not the call's.
  FUZZ_CHECK(request->maxRedirects == platform::HttpRequest{}.maxRedirects,
             "an API call with a hop limit of its own");
  FUZZ_CHECK(!request->allowPlainHttp, "an API call may speak plain HTTP");
  if (api.identifier() == "-api_eplati") {
    const bool post = request->verb == "POST";
    FUZZ_CHECK(request->headers.size() == (post ? 2u : 1u), "the bank-data headers");
    if (post) {
      FUZZ_CHECK(request->headers[0].first == "Content-Type" &&
                     request->headers[0].second == "application/json",
                 "the bank-data content type");
    }
    FUZZ_CHECK(
        request->headers.back().first == "X-Request-ID" && isUuidV4(request->headers.back().second),
        "the bank-data request identifier");
  } else {
    FUZZ_CHECK(request->headers.empty(), "headers where none are declared");
  }
  if (request->verb == "GET") {
    FUZZ_CHECK(request->body.empty(), "a GET carries a body");
  } else {
    checkBody(request->body, members);
  }
}

// The scratch folder with the files an upload may name, made once. Each input
// runs inside it; the fuzzer's own relative paths (corpus, artifacts) are
// resolved outside it, so the working folder is restored after each input.
const std::filesystem::path& uploadFolder() {
  static const std::filesystem::path dir = [] {
    const auto& made = fuzz::scratchDir();
    fuzz::writeFile(made / "doc.xml", kDocument);
    fuzz::writeFile(made / "empty.xml", "");
    fuzz::writeFile(made / "latin2.xml", "Ra\xE8un");  // not UTF-8
    std::filesystem::create_directory(made / "folder.xml");
    return made;
  }();
  return dir;
}

class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    if (::chdir(dir.c_str()) != 0) fail("cannot enter the scratch folder");
  }
  ~InFolder() {
    if (::chdir(previous_.c_str()) != 0) fail("cannot go back to the working folder");
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RecordingClient http;
  static const auto apis = makeSupportedApis(http);
  const InFolder sandbox(uploadFolder());

  Arguments args{"accbridge"};
  const std::string_view input = fuzz::asText(data, size);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\0', start);
    std::string element(input.substr(start, end == std::string_view::npos ? end : end - start));
    std::replace(element.begin(), element.end(), '/', '_');
    args.push_back(std::move(element));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (const auto& api : apis) {
    if (std::find(args.begin(), args.end(), api->identifier()) != args.end()) {
      exercise(*api, http, args);
      break;
    }
  }
  return 0;
}
