#include "platform/http/redirect_policy.h"

#include <gtest/gtest.h>

namespace accbridge::platform {
namespace {

using Kind = RedirectDecision::Kind;

constexpr RedirectRules kApiCall{5, false};
constexpr RedirectRules kStatementLink{5, true};
const char* const kFrom = "https://svc.example/apis/v2/send";

RedirectDecision after(int status, const char* verb, std::optional<std::string> location,
                       const char* from = kFrom, RedirectRules rules = kApiCall) {
  return nextHop(status, Hop{verb, from}, location, rules);
}

TEST(RedirectPolicy, SeeOtherAndTheOldMovesTurnAPostIntoAGetWithoutBody) {
  const struct {
    int status;
    const char* verb;
    const char* nextVerb;
  } cases[] = {
      {301, "GET", "GET"}, {301, "POST", "GET"},  {302, "GET", "GET"}, {302, "POST", "GET"},
      {303, "GET", "GET"}, {303, "POST", "GET"},  {307, "GET", "GET"}, {307, "POST", "POST"},
      {308, "GET", "GET"}, {308, "POST", "POST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.verb);
    const RedirectDecision decision = after(c.status, c.verb, "/apis/v2/send2");
    ASSERT_EQ(decision.kind, Kind::kFollow);
    EXPECT_EQ(decision.next.verb, c.nextVerb);
    EXPECT_EQ(decision.sendsBody(), std::string(c.nextVerb) == "POST");
    EXPECT_EQ(decision.next.url, "https://svc.example/apis/v2/send2");
    EXPECT_TRUE(decision.next.ownHeaders);
    EXPECT_EQ(decision.next.redirectsBefore, 1);
  }
}

TEST(RedirectPolicy, AnswersThatNameNoPlaceToGoAreFinal) {
  const std::optional<std::string> moved = std::string("/elsewhere");
  const struct {
    int status;
    std::optional<std::string> location;
  } cases[] = {
      {304, moved},        {300, moved},        {305, moved},        {306, moved},
      {200, moved},        {201, moved},        {404, moved},        {500, moved},
      {301, std::nullopt}, {302, std::nullopt}, {303, std::nullopt}, {307, std::nullopt},
      {308, std::nullopt}, {302, ""},           {307, " \t"},
  };
  for (const auto& c : cases) {
    for (const char* verb : {"GET", "POST"}) {
      SCOPED_TRACE(std::to_string(c.status) + " " + verb + " " + c.location.value_or("(none)"));
      const RedirectDecision decision = after(c.status, verb, c.location);
      EXPECT_EQ(decision.kind, Kind::kFinal);
      EXPECT_FALSE(decision.sendsBody());
    }
  }
}

// What goes where the chain leads: the caller's headers stay with their
// origin, and a body that would have to leave it ends the chain instead.
TEST(RedirectPolicy, NothingOfTheCallersLeavesItsOrigin) {
  const struct {
    const char* what;
    int status;
    const char* verb;
    const char* location;
    Kind kind;
    const char* nextVerb;
    bool ownHeaders;
  } cases[] = {
      {"same origin, spelled otherwise", 302, "GET", "HTTPS://SVC.Example:443/x", Kind::kFollow,
       "GET", true},
      {"same origin, POST kept", 307, "POST", "https://svc.example/x", Kind::kFollow, "POST", true},
      {"other host", 302, "GET", "https://other.example/x", Kind::kFollow, "GET", false},
      {"other host, scheme-relative", 307, "GET", "//other.example/x", Kind::kFollow, "GET", false},
      {"other port", 308, "GET", "https://svc.example:8443/x", Kind::kFollow, "GET", false},
      {"other host, POST to GET", 303, "POST", "https://other.example/x", Kind::kFollow, "GET",
       false},
      {"other host, POST to GET on 301", 301, "POST", "https://other.example/x", Kind::kFollow,
       "GET", false},
      {"other host, POST kept", 307, "POST", "https://other.example/x", Kind::kFinal, "", false},
      {"other port, POST kept", 308, "POST", "https://svc.example:8443/x", Kind::kFinal, "", false},
      {"https to http", 302, "GET", "http://svc.example/x", Kind::kRefused, "", false},
      {"https to http, POST kept", 307, "POST", "http://svc.example/x", Kind::kRefused, "", false},
      {"https to http, POST to GET", 303, "POST", "http://other.example/x", Kind::kRefused, "",
       false},
      {"other scheme", 302, "GET", "ftp://svc.example/x", Kind::kRefused, "", false},
      {"local file", 302, "GET", "file:///etc/passwd", Kind::kRefused, "", false},
      {"not a URL", 302, "GET", "http://[::1/x", Kind::kRefused, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Plain HTTP allowed or not, https never leads to http.
    for (const RedirectRules rules : {kApiCall, kStatementLink}) {
      const RedirectDecision decision =
          after(c.status, c.verb, std::string(c.location), kFrom, rules);
      ASSERT_EQ(decision.kind, c.kind);
      if (c.kind != Kind::kFollow) {
        EXPECT_FALSE(decision.sendsBody());
        continue;
      }
      EXPECT_EQ(decision.next.verb, c.nextVerb);
      EXPECT_EQ(decision.next.ownHeaders, c.ownHeaders);
    }
  }
}

TEST(RedirectPolicy, PlainHttpLinksMayMoveOnToHttpsAndToOtherPlainHosts) {
  const char* from = "http://files.example/s/1";
  const struct {
    const char* location;
    RedirectRules rules;
    Kind kind;
    bool ownHeaders;
  } cases[] = {
      {"https://files.example/s/1", kStatementLink, Kind::kFollow, false},
      {"http://files.example/s/2", kStatementLink, Kind::kFollow, true},
      {"http://files.example:80/s/2", kStatementLink, Kind::kFollow, true},
      {"http://store.example/s/2", kStatementLink, Kind::kFollow, false},
      {"http://files.example:8080/s/2", kStatementLink, Kind::kFollow, false},
      {"http://files.example/s/2", kApiCall, Kind::kRefused, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const RedirectDecision decision = after(302, "GET", std::string(c.location), from, c.rules);
    ASSERT_EQ(decision.kind, c.kind);
    if (c.kind == Kind::kFollow) EXPECT_EQ(decision.next.ownHeaders, c.ownHeaders);
  }
}

TEST(RedirectPolicy, ALocationIsTakenRelativeToTheUrlItAnswers) {
  const char* from = "https://svc.example/a/b/c?q=1#top";
  const struct {
    const char* location;
    const char* url;
  } cases[] = {
      {"d", "https://svc.example/a/b/d"},
      {"./d", "https://svc.example/a/b/d"},
      {"../d", "https://svc.example/a/d"},
      {"../../../../d", "https://svc.example/d"},
      {"/d?x=2", "https://svc.example/d?x=2"},
      {"?x=2", "https://svc.example/a/b/c?x=2"},
      {"//h2.example/d", "https://h2.example/d"},
      {"https://h2.example:444/d", "https://h2.example:444/d"},
      {"d e", "https://svc.example/a/b/d%20e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const RedirectDecision decision = after(302, "GET", std::string(c.location), from);
    ASSERT_EQ(decision.kind, Kind::kFollow);
    EXPECT_EQ(decision.next.url, c.url);
  }
}

TEST(RedirectPolicy, HeadersOnceLeftBehindStayBehindAndTheHopLimitHolds) {
  Hop hop{"GET", "https://svc.example/0"};
  // Away to another origin, and back again.
  const RedirectDecision away = nextHop(302, hop, std::string("https://other.example/1"), kApiCall);
  ASSERT_EQ(away.kind, Kind::kFollow);
  const RedirectDecision back = nextHop(302, away.next, std::string(kFrom), kApiCall);
  ASSERT_EQ(back.kind, Kind::kFollow);
  EXPECT_FALSE(back.next.ownHeaders);
  EXPECT_EQ(back.next.redirectsBefore, 2);

  for (int before = 0; before <= 6; ++before) {
    hop.redirectsBefore = before;
    const RedirectDecision decision = nextHop(302, hop, std::string("/next"), kApiCall);
    EXPECT_EQ(decision.kind, before < 5 ? Kind::kFollow : Kind::kRefused) << before;
  }
  // A redirect that ends the chain anyway is no failure past the limit.
  hop = Hop{"POST", kFrom, true, 5};
  EXPECT_EQ(nextHop(307, hop, std::string("https://other.example/"), kApiCall).kind, Kind::kFinal);
}

TEST(RedirectPolicy, ARefusalNamesWhereItLedButNoneOfItsSecrets) {
  const RedirectDecision decision =
      after(302, "GET", std::string("http://user:Secret1@files.example/s?token=Secret2"));
  ASSERT_EQ(decision.kind, Kind::kRefused);
  EXPECT_NE(decision.reason.find("http://files.example/s"), std::string::npos) << decision.reason;
  EXPECT_EQ(decision.reason.find("Secret"), std::string::npos) << decision.reason;
}

}  // namespace
}  // namespace accbridge::platform
