// The e-invoice answers: shape validation and the choice between a CSV file
// and the response text.
//
// Input: a method byte, a status byte, a content-type byte, then the body.
// Each method's handleOutput writes into a file that held other content.
// Checks: a status 200 body that is not JSON ends the run (json::ParseError)
// with the file untouched; an answer of the expected shape whose table can be
// written becomes exactly that CSV; every other answer leaves the response
// text with CR LF line ends, and that text is valid UTF-8. The shape rules
// are written out here once more, independently of the methods' own. The
// same answer arriving in pieces (their size taken from the status byte)
// leaves exactly the same file, or fails the same way.

#include <array>
#include <string>

#include "api/eracun/csv_answer_sink.h"
#include "api/eracun/methods/check_identifier.h"
#include "api/eracun/methods/fiscalization_status_sender.h"
#include "api/eracun/methods/query_inbox.h"
#include "api/eracun/methods/query_outbox.h"
#include "api/eracun/methods/receive.h"
#include "api/eracun/methods/send.h"
#include "api/request_base.h"
#include "platform/files/files.h"
#include "support/csv_oracle.h"
#include "support/fuzz_support.h"
#include "support/unused_http_client.h"
#include "text/utf8.h"

using namespace accbridge;
using accbridge::fuzz::fail;

namespace {

constexpr std::string_view kEarlierContent = "left by an earlier run";
constexpr int kStatuses[] = {200, 200, 200, 200, 201, 204, 401, 404, 500};
constexpr const char* kContentTypes[] = {
    "application/json; charset=utf-8",
    "application/json",
    "",
    "text/plain; charset=\"UTF-8\"",
    "application/json; charset=windows-1250",
    "text/html; charset=iso-8859-2",
    "application/json; charset=utf-16",
    "application/json; charset=no-such-charset",
    // Decoders that could hand back something other than valid UTF-8: lone
    // surrogates (UTF-7, UTF-32), one byte that becomes several characters
    // (TSCII), shift states (ISO-2022-JP).
    "text/plain; charset=utf-7",
    "text/plain; charset=utf-32",
    "text/plain; charset=tscii",
    "application/json; charset=iso-2022-jp",
};

enum class Shape { Inbox, Outbox, Sent, Fiscalization, Text, Check };

template <std::size_t N>
bool hasAll(const json::Value& value, const std::array<std::string_view, N>& keys) {
  if (!value.isObject()) return false;
  for (std::string_view key : keys) {
    bool found = false;
    for (const json::Value& member : value.children()) found = found || member.name() == key;
    if (!found) return false;
  }
  return true;
}

template <std::size_t N>
bool everyItemHas(const json::Value& value, const std::array<std::string_view, N>& keys) {
  if (!value.isArray()) return false;
  for (const json::Value& item : value.children()) {
    if (!hasAll(item, keys)) return false;
  }
  return true;
}

// The value to convert when the answer has its method's shape, else nullptr.
const json::Value* tableOf(Shape shape, const json::Value& root) {
  switch (shape) {
    case Shape::Inbox:
      return everyItemHas(root, eracun::MethodQueryInbox::EXPECTED_INBOX_ITEM_KEYS) ? &root
                                                                                    : nullptr;
    case Shape::Outbox:
      return everyItemHas(root, eracun::MethodQueryOutbox::EXPECTED_OUTBOX_ITEM_KEYS) ? &root
                                                                                      : nullptr;
    case Shape::Sent:
      return hasAll(root, eracun::MethodSend::EXPECTED_SENT_ITEM_KEYS) ? &root : nullptr;
    case Shape::Fiscalization: {
      if (!root.isArray() || root.empty()) return nullptr;
      const json::Value& first = root.children().front();
      if (!first.isObject()) return nullptr;
      // A member given twice counts with its last value.
      const json::Value* messages = nullptr;
      for (const json::Value& member : first.children()) {
        if (member.name() == "messages") messages = &member;
      }
      return messages != nullptr && messages->isArray() ? messages : nullptr;
    }
    default:
      return nullptr;
  }
}

void checkFile(const platform::HttpResponse& response, Shape shape, const std::string& file,
               std::string_view input) {
  const std::string written = fuzz::readFile(file);
  const std::string text(response.text());
  FUZZ_CHECK(text::isValidUtf8(text), "the response text is not valid UTF-8");
  if (shape == Shape::Check && response.status == 200) {
    FUZZ_CHECK(written == "200 OK", "an accepted identifier check");
    return;
  }
  if (response.status == 200 && shape != Shape::Text && shape != Shape::Check) {
    const json::Document answer = responseJson(response);
    if (const json::Value* table = tableOf(shape, answer.root())) {
      const bool list = shape != Shape::Sent;
      if (!list || !table->empty()) {
        const fuzz::CsvExpectation expected =
            list ? fuzz::expectListCsv(*table) : fuzz::expectObjectCsv(*table);
        if (expected.completes) {
          fuzz::checkCsvFile(written, expected, false, input);
          return;
        }
      }
    }
  }
  if (written != platform::withCrLf(text)) {
    fail("the response text was not written as it is", fuzz::printable(input));
  }
}

// The answer as a table method's exchange leaves it: fed to the method's
// sink in pieces of `piece` bytes, as an exchange hands it over.
Answer fedAnswer(eracun::CsvAnswerRequest& method, const platform::HttpResponse& response,
                 const std::string& file, std::size_t piece) {
  Answer answer;
  answer.target = std::make_unique<platform::OutputTarget>(platform::pathFromUtf8(file));
  auto sink = std::make_unique<eracun::CsvAnswerSink>(method.tableShape(), *answer.target);
  sink->start(response.status, response.contentType);
  const std::string_view body = response.body;
  for (std::size_t at = 0; at < body.size(); at += piece) sink->append(body.substr(at, piece));
  sink->finish();
  answer.response.status = response.status;
  answer.output = std::move(sink);
  return answer;
}

// The same answer in pieces is put in place by the method's output exactly
// as the whole one was.
void checkPieces(eracun::CsvAnswerRequest& method, const platform::HttpResponse& response,
                 const std::string& file, const std::string& whole, bool wholeNotJson,
                 std::size_t piece) {
  fuzz::writeFile(file, kEarlierContent);
  Answer streamed = fedAnswer(method, response, file, piece);
  bool notJson = false;
  try {
    method.handleOutput(streamed, file, Arguments{"accbridge"});
  } catch (const json::ParseError&) {
    notJson = true;
  }
  FUZZ_CHECK(notJson == wholeNotJson, "an answer in pieces is read otherwise than whole");
  FUZZ_CHECK(fuzz::readFile(file) == whole, "an answer in pieces leaves another file");
  fuzz::writeFile(file, whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static fuzz::UnusedHttpClient http;
  static eracun::MethodQueryInbox inbox(http);
  static eracun::MethodQueryOutbox outbox(http);
  static eracun::MethodSend send(http);
  static eracun::MethodFiscalizationStatusSender fiscalization(http);
  static eracun::MethodReceive receive(http);
  static eracun::MethodCheckIdentifier check(http);
  struct Choice {
    REQUEST* method;
    Shape shape;
  };
  const Choice choices[] = {{&inbox, Shape::Inbox},  {&outbox, Shape::Outbox},
                            {&send, Shape::Sent},    {&fiscalization, Shape::Fiscalization},
                            {&receive, Shape::Text}, {&check, Shape::Check}};
  const Choice& choice = choices[data[0] % 6];

  platform::HttpResponse response;
  response.status = kStatuses[data[1] % (sizeof kStatuses / sizeof kStatuses[0])];
  response.contentType = kContentTypes[data[2] % (sizeof kContentTypes / sizeof kContentTypes[0])];
  response.body = std::string(fuzz::asText(data + 3, size - 3));

  const std::string file = (fuzz::scratchDir() / "answer.out").string();
  fuzz::writeFile(file, kEarlierContent);
  auto* table = dynamic_cast<eracun::CsvAnswerRequest*>(choice.method);
  // A table method takes its answer through its sink, here in one piece; the
  // others hold it whole.
  Answer answer =
      table != nullptr
          ? fedAnswer(*table, response, file, response.body.size() + 1)
          : Answer{response, std::make_unique<platform::OutputTarget>(platform::pathFromUtf8(file)),
                   nullptr};
  const Arguments args{"accbridge"};
  bool notJson = false;
  try {
    choice.method->handleOutput(answer, file, args);
  } catch (const json::ParseError&) {
    notJson = true;
  }
  if (table != nullptr) {
    checkPieces(*table, response, file,
                notJson ? std::string(kEarlierContent) : fuzz::readFile(file), notJson,
                1 + data[1] / 16);
  }
  if (notJson) {
    const bool parsed = [&] {
      try {
        (void)responseJson(response);
        return true;
      } catch (const json::ParseError&) {
        return false;
      }
    }();
    FUZZ_CHECK(response.status == 200 && !parsed, "a parse failure for an answer that parses");
    FUZZ_CHECK(choice.shape != Shape::Text && choice.shape != Shape::Check,
               "a text method parsed its answer");
    FUZZ_CHECK(fuzz::readFile(file) == kEarlierContent, "a failed run touched the file");
    return 0;
  }
  checkFile(response, choice.shape, file, fuzz::asText(data, size));
  return 0;
}
