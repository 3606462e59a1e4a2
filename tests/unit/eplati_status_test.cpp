// The bank-data status rule at its edges. A final status of 199 cannot come
// over the wire (HTTP clients take 1xx for an interim answer), so the rule is
// checked here with a transport that answers whatever it is told.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "api/eplati/api_eplati.h"
#include "api/exception/exceptions.h"

namespace accbridge {
namespace {

class CannedHttp : public platform::HttpClient {
 public:
  explicit CannedHttp(int status) : status_(status) {}
  platform::HttpResponse send(const platform::HttpRequest& /*request*/) override {
    ++requests;
    platform::HttpResponse response;
    response.status = status_;
    response.body = kBody;
    return response;
  }
  // Answers arrive in two pieces, as a real transfer may cut them.
  int stream(const platform::HttpRequest& /*request*/, platform::BodySink& sink) override {
    ++requests;
    sink.start(status_, "application/json");
    const std::string_view body = kBody;
    sink.append(body.substr(0, 3));
    sink.append(body.substr(3));
    return status_;
  }
  int requests = 0;

 private:
  static constexpr const char* kBody = R"({"a": 1})";
  int status_;
};

TEST(EplatiStatusRule, OnlyTwoHundredToTwoHundredThreeReachTheOutput) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() /
      ("accbridge-status-" + std::to_string(std::random_device{}()) + ".xml");
  for (const int status : {199, 200, 203, 204}) {
    SCOPED_TRACE(status);
    std::filesystem::remove(out);
    CannedHttp http(status);
    eplati::API_EPLATI api(http);
    Arguments args{
        "accbridge", "-api_eplati", "-method", "GetAccounts", "-o", out.string(),  "-username",
        "u",         "-password",   "p",       "-companyId",  "c",  "-softwareId", "s"};
    if (status >= 200 && status <= 203) {
      api.handleRequest(args);
      EXPECT_TRUE(std::filesystem::exists(out));
    } else {
      try {
        api.handleRequest(args);
        ADD_FAILURE() << "RequestFailed expected";
      } catch (const RequestFailed& failure) {
        EXPECT_EQ(failure.statusCode, status);
      }
      EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_EQ(http.requests, 1);
  }
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace accbridge
