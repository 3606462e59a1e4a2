#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/proxy/proxy_list.h"

namespace accbridge::platform {
namespace {

TEST(ProxyList, ChoosesTheEntryForTheScheme) {
  const struct {
    const char* list;
    const char* scheme;
    const char* proxy;
  } cases[] = {
      {"p1:8080", "https", "p1:8080"},
      // Semicolons and white space both separate entries; the first counts.
      {"p1:8080;p2:8080", "https", "p1:8080"},
      {"p1:8080 p2:8080", "https", "p1:8080"},
      {"  p1:8080\tp2:8080", "https", "p1:8080"},
      {"p1:8080 ; p2:8080", "https", "p1:8080"},
      {"http://p1:8080 https://p2:8443", "https", "http://p1:8080"},
      // Entries per scheme; one without a scheme serves every scheme.
      {"http=h:80;https=s:443", "https", "s:443"},
      {"http=h:80 https=s:443", "https", "s:443"},
      {"http=h:80;https=s:443", "http", "h:80"},
      {"HTTPS=s:443", "https", "s:443"},
      {"all:3128;https=s:443", "https", "s:443"},
      {"all:3128;https=s:443", "http", "all:3128"},
      {"https=http://s:443", "https", "http://s:443"},
      // Nothing for the scheme: entries of other schemes are not used.
      {"http=h:80", "https", ""},
      {"socks=s:1080", "https", ""},
      {"socks=s:1080 ftp=f:21", "http", ""},
      {"https=", "https", ""},
      {"", "https", ""},
      {" ; ", "https", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proxyForScheme(c.list, c.scheme), c.proxy) << c.list << " for " << c.scheme;
  }
}

using Kind = FixedProxyDecision::Kind;

// The decision is made for each URL a request reaches, the hops of a
// redirect included: a hop to an exempt host goes direct, and a hop away
// from one goes through the proxy again.
TEST(ProxyList, DecidesEachUrlOfARedirectChain) {
  const struct {
    const char* list;
    const char* bypass;
    std::vector<std::string> chain;
    std::vector<Kind> decisions;
  } cases[] = {
      {"p:3128",
       "*.bank.local",
       {"https://api.example/s/1", "https://files.bank.local/s/1", "https://cdn.example/s/1"},
       {Kind::proxy, Kind::bypassed, Kind::proxy}},
      {"p:3128 q:3128",
       "<local>",
       {"https://intranet/s", "http://127.0.0.1:8080/s", "https://api.example/s"},
       {Kind::bypassed, Kind::bypassed, Kind::proxy}},
      // Plain http hops take the https entry when the list has no http one.
      {"https=s:443",
       "files.example",
       {"https://api.example/s", "http://mirror.example/s", "http://files.example/s"},
       {Kind::proxy, Kind::proxy, Kind::bypassed}},
      {"socks=s:1080",
       "",
       {"https://api.example/s", "http://mirror.example/s"},
       {Kind::unusable, Kind::unusable}},
      {"http=h:80",
       "",
       {"http://mirror.example/s", "https://api.example/s"},
       {Kind::proxy, Kind::unusable}},
  };
  for (const auto& c : cases) {
    for (std::size_t hop = 0; hop < c.chain.size(); ++hop) {
      const FixedProxyDecision decision = decideFixedProxy(c.list, c.bypass, c.chain[hop]);
      EXPECT_EQ(decision.kind, c.decisions[hop]) << c.list << " for " << c.chain[hop];
      EXPECT_EQ(decision.proxy.empty(), c.decisions[hop] != Kind::proxy) << c.chain[hop];
    }
  }
}

}  // namespace
}  // namespace accbridge::platform
