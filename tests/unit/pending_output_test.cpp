// Each method that takes its answer while it arrives, run through its
// service's frame with a transport that plays a canned answer: a good answer
// is put in place whole, a bad one is refused (the output as it was) or
// written as its service writes it, and a transfer cut short leaves the
// output as it was. Nothing is ever left beside the output. Answers come in
// two sizes: within the spool's memory and well past it, where the output is
// staged in a file while it arrives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/answer_reading.h"
#include "api/eplati/api_eplati.h"
#include "api/eracun/api_eracun.h"
#include "api/exception/exceptions.h"
#include "api/velmora_update/api_velmora.h"
#include "json/json_to_xml.h"
#include "platform/files/files.h"

namespace accbridge {
namespace {

constexpr const char* kEarlier = "the output of an earlier run";

struct Played {
  int status;
  std::string body;
  // The bytes sent before the connection breaks; none when the answer is whole.
  std::optional<std::size_t> cutAt;
};

class PlayedHttp : public platform::HttpClient {
 public:
  explicit PlayedHttp(Played answer) : answer_(std::move(answer)) {}
  platform::HttpResponse send(const platform::HttpRequest& /*request*/) override {
    throw std::logic_error("these methods take their answers as they arrive");
  }
  int stream(const platform::HttpRequest& /*request*/, platform::BodySink& sink) override {
    sink.start(answer_.status, "application/json; charset=utf-8");
    const std::string_view body = answer_.body;
    const std::size_t end = std::min(answer_.cutAt.value_or(body.size()), body.size());
    for (std::size_t at = 0; at < end; at += kPiece) {
      sink.append(body.substr(at, std::min(kPiece, end - at)));
    }
    if (answer_.cutAt) throw platform::TransferError("the connection was reset");
    return answer_.status;
  }

 private:
  static constexpr std::size_t kPiece = 16384;
  Played answer_;
};

enum class Service { Eracun, Eplati, Velmora };
enum class Ends { Done, RequestFailed, NotJson, Cut };

std::unique_ptr<WebService> serviceOf(Service service, platform::HttpClient& http) {
  switch (service) {
    case Service::Eracun:
      return std::make_unique<eracun::API_ERACUN>(http);
    case Service::Eplati:
      return std::make_unique<eplati::API_EPLATI>(http);
    case Service::Velmora:
      return std::make_unique<velmora::API_VELMORA>(http);
  }
  return nullptr;
}

Arguments argumentsOf(Service service, const std::string& output) {
  switch (service) {
    case Service::Eracun:
      return {"accbridge", "-api_eracun", "-method", "QueryInbox", "-o", output,        "-Username",
              "u",         "-Password",   "p",       "-CompanyId", "c",  "-SoftwareId", "s"};
    case Service::Eplati:
      return {
          "accbridge", "-api_eplati", "-method", "GetAccounts", "-o", output,        "-username",
          "u",         "-password",   "p",       "-companyId",  "c",  "-softwareId", "s"};
    case Service::Velmora:
      return {"accbridge", "-api_velmora", "-method", "downloadVersion", "-o", output};
  }
  return {};
}

// An inbox answer of `rows` items and the CSV file it becomes.
struct Table {
  std::string json;
  std::string csv;
};
Table inbox(std::size_t rows) {
  const auto& keys = eracun::MethodQueryInbox::EXPECTED_INBOX_ITEM_KEYS;
  Table table{"[", ""};
  for (std::size_t k = 0; k < keys.size(); ++k) table.csv += (k ? ";" : "") + std::string(keys[k]);
  table.csv += "\r\n";
  for (std::size_t row = 0; row < rows; ++row) {
    table.json += row ? ", {" : "{";
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::string value = "v" + std::to_string(row) + "-" + std::to_string(k);
      table.json += (k ? ", \"" : "\"") + std::string(keys[k]) + "\": \"" + value + "\"";
      table.csv += (k ? ";" : "") + value;
    }
    table.json += "}";
    table.csv += "\r\n";
  }
  table.json += "]";
  return table;
}

// A bank-data answer and the XML document it becomes.
Table accounts(std::size_t textSize) {
  const std::string json = R"({"iban": "HR1210010051863000160", "note": ")" +
                           std::string(textSize, 'x') + R"(", "n": [1, 2.5, null]})";
  const json::Document document = json::Document::parse(json);
  return {json, platform::withCrLf(json::json_to_xml(document.root(), "getaccounts", true))};
}

// A download's bytes, which are written exactly as they came.
std::string download(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  return bytes;
}

struct Case {
  const char* name;
  Service service;
  Played answer;
  Ends ends;
  // The output afterwards; none for the earlier content, untouched.
  std::optional<std::string> output;
};

std::vector<Case> cases() {
  const Table smallInbox = inbox(3);
  const Table largeInbox = inbox(4000);
  const Table smallAccounts = accounts(10);
  const Table largeAccounts = accounts(600000);
  const std::string smallDownload = download(1000);
  const std::string largeDownload = download(700000);
  static_assert(kSpoolMemoryLimit < 400000, "the large answers must pass the memory limit");
  return {
      {"inbox, small", Service::Eracun, {200, smallInbox.json, {}}, Ends::Done, smallInbox.csv},
      {"inbox, large", Service::Eracun, {200, largeInbox.json, {}}, Ends::Done, largeInbox.csv},
      // Not the expected shape: the service's text is what the caller reads.
      {"inbox, no table",
       Service::Eracun,
       {200, "[{\"x\": 1}]\n", {}},
       Ends::Done,
       "[{\"x\": 1}]\r\n"},
      {"inbox, error text",
       Service::Eracun,
       {500, "Server error\n", {}},
       Ends::Done,
       "Server error\r\n"},
      {"inbox, not JSON", Service::Eracun, {200, "<html>proxy</html>", {}}, Ends::NotJson, {}},
      {"inbox, cut short",
       Service::Eracun,
       {200, largeInbox.json, largeInbox.json.size() / 2},
       Ends::Cut,
       {}},
      {"inbox, cut in memory", Service::Eracun, {200, smallInbox.json, 40}, Ends::Cut, {}},

      {"accounts, small",
       Service::Eplati,
       {200, smallAccounts.json, {}},
       Ends::Done,
       smallAccounts.csv},
      {"accounts, large",
       Service::Eplati,
       {203, largeAccounts.json, {}},
       Ends::Done,
       largeAccounts.csv},
      {"accounts, refused",
       Service::Eplati,
       {204, smallAccounts.json, {}},
       Ends::RequestFailed,
       {}},
      {"accounts, not JSON",
       Service::Eplati,
       {200, largeAccounts.json + "}", {}},
       Ends::NotJson,
       {}},
      {"accounts, cut short",
       Service::Eplati,
       {200, largeAccounts.json, largeAccounts.json.size() - 10},
       Ends::Cut,
       {}},

      {"download, small", Service::Velmora, {200, smallDownload, {}}, Ends::Done, smallDownload},
      {"download, large", Service::Velmora, {200, largeDownload, {}}, Ends::Done, largeDownload},
      // Let through by the service, but not a success for a download.
      {"download, not found",
       Service::Velmora,
       {404, "no such version", {}},
       Ends::RequestFailed,
       {}},
      {"download, cut short", Service::Velmora, {200, largeDownload, 500000}, Ends::Cut, {}},
  };
}

class PendingOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Random, as other checkouts' builds may run the same test at once.
    dir_ = std::filesystem::temp_directory_path() /
           ("accbridge-pending-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path output() const { return dir_ / "answer.out"; }

  std::string content() const {
    std::ifstream in(output(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  Ends run(const Case& c) {
    PlayedHttp http(c.answer);
    std::unique_ptr<WebService> service = serviceOf(c.service, http);
    Arguments args = argumentsOf(c.service, output().string());
    try {
      service->handleRequest(args);
      return Ends::Done;
    } catch (const RequestFailed&) {
      return Ends::RequestFailed;
    } catch (const json::ParseError&) {
      return Ends::NotJson;
    } catch (const ResponseCouldNotBeParsedToJSON&) {
      return Ends::NotJson;
    } catch (const platform::TransferError&) {
      return Ends::Cut;
    }
  }

  std::filesystem::path dir_;
};

TEST_F(PendingOutputTest, GoodAnswersCommitWholeOthersLeaveTheOutputAsItWas) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::ofstream(output(), std::ios::binary) << kEarlier;
    EXPECT_EQ(run(c), c.ends);
    const std::string written = content();
    const std::string expected = c.output.value_or(kEarlier);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the output differs";
    EXPECT_EQ(entries(), std::vector<std::string>{"answer.out"}) << "something left beside it";
  }
}

}  // namespace
}  // namespace accbridge
