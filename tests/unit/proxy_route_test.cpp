#include <gtest/gtest.h>

#include "platform/proxy/proxy.h"

namespace accbridge::platform {
namespace {

TEST(ProxyRoute, TakesTheCredentialsOutOfTheAddress) {
  const ProxyRoute route =
      routeFrom({"http://of%40fice:p%40ss%2Fw0rd@proxy.example:3128/", "[::1],x", "https_proxy"});
  EXPECT_EQ(route.address, "http://proxy.example:3128");
  EXPECT_EQ(route.username, "of@fice");
  EXPECT_EQ(route.password, "p@ss/w0rd");
  EXPECT_EQ(route.noProxy, "::1,x");
  EXPECT_EQ(route.source, "https_proxy");
}

TEST(ProxyRoute, ASettingWithoutSchemeIsAnHttpProxy) {
  EXPECT_EQ(routeFrom({"proxy.example:8080", "", "all_proxy"}).address,
            "http://proxy.example:8080");
  EXPECT_EQ(routeFrom({"socks5h://[::1]:1080", "", "all_proxy"}).address, "socks5h://[::1]:1080");
}

TEST(ProxyRoute, RefusesAMalformedSettingWithoutQuotingIt) {
  const char* settings[] = {
      "http://user:Pw7@Secret@proxy:3128", "http://user:Pw7/Secret@proxy:3128",
      "http://user:Pw7#Secret@proxy:3128", "http://user:Pw7 Secret@proxy:3128",
      "ftp://user:Pw7Secret@proxy:3128",   "http://user:Pw7Secret@proxy:99999",
      "http://user:Pw7Secret@proxy:x1",
  };
  for (const char* setting : settings) {
    try {
      routeFrom({setting, "", "https_proxy"});
      ADD_FAILURE() << "accepted " << setting;
    } catch (const ProxySettingError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find("https_proxy"), std::string::npos) << text;
      EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
      EXPECT_EQ(text.find("Pw7"), std::string::npos) << text;
    }
  }
}

TEST(NoProxyList, IPv6AddressesLoseTheirBrackets) {
  const struct {
    const char* written;
    const char* forLibcurl;
  } cases[] = {
      {"[::1]", "::1"},
      {"localhost, [::1]:8080 ,.example.com", "localhost,::1,.example.com"},
      {"[fd00::]/8,10.0.0.0/8", "fd00::/8,10.0.0.0/8"},
      {"*", "*"},
      {",,", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalisedNoProxy(c.written), c.forLibcurl) << c.written;
  }
}

}  // namespace
}  // namespace accbridge::platform
