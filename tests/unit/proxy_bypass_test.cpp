#include <gtest/gtest.h>

#include "platform/proxy/proxy_bypass.h"

namespace accbridge::platform {
namespace {

TEST(ProxyBypass, ReadsTheListAsWindowsDoes) {
  const struct {
    const char* list;
    const char* url;
    bool direct;
  } cases[] = {
      // Wildcards anywhere in the host, the whole host matched.
      {"10.*", "https://10.1.2.3/api", true},
      {"10.*", "https://110.1.2.3/api", false},
      {"10.*", "https://10.example.com/", true},
      {"*.firma.local", "https://erp.firma.local/", true},
      {"*.firma.local", "https://a.b.firma.local:8443/", true},
      {"*.firma.local", "https://firma.local/", false},
      {"*.firma.local", "https://erp.firma.local.example.com/", false},
      {"*.local", "http://printer.local/", true},
      {"192.168.*.1", "http://192.168.10.1/", true},
      {"192.168.*.1", "http://192.168.10.2/", false},
      {"*erp*", "https://my-erp-1.example/", true},
      {"a*b*c", "https://axxbyyc/", true},
      {"a*b*c", "https://axxbyyca/", false},
      // A name is that host alone, not the domain under it; a leading dot or
      // a CIDR range is no pattern Windows reads.
      {"example.com", "https://example.com/", true},
      {"example.com", "https://www.example.com/", false},
      {".example.com", "https://www.example.com/", false},
      {"10.0.0.0/8", "https://10.1.2.3/", false},
      // Case does not matter, in the list or the URL.
      {"*.FIRMA.local", "https://ERP.firma.LOCAL/", true},
      // Separators: ';', ',' and white space, empty entries skipped.
      {"x.example; ;10.*", "https://10.0.0.1/", true},
      {"x.example,  10.*", "https://10.0.0.1/", true},
      {"x.example\t10.*\r\n", "https://10.0.0.1/", true},
      {";;", "https://10.0.0.1/", false},
      {"", "https://10.0.0.1/", false},
      // "*" is every host.
      {"*", "https://anything.example:1234/", true},
      {"*", "https://[2001:db8::1]/", true},
      // A scheme limits the entry to URLs of that scheme.
      {"http://*.firma.local", "http://erp.firma.local/", true},
      {"http://*.firma.local", "https://erp.firma.local/", false},
      {"HTTPS://erp.firma.local", "https://erp.firma.local/", true},
      // A port limits it to that port, the scheme's default when the URL
      // names none.
      {"*.firma.local:8080", "http://erp.firma.local:8080/", true},
      {"*.firma.local:8080", "http://erp.firma.local/", false},
      {"erp.firma.local:443", "https://erp.firma.local/", true},
      {"erp.firma.local:80", "https://erp.firma.local/", false},
      {"https://erp.firma.local:8443", "https://erp.firma.local:8443/", true},
      {"http://erp.firma.local:8443", "https://erp.firma.local:8443/", false},
      {"*:8443", "https://anything.example:8443/", true},
      {"erp.firma.local:x", "https://erp.firma.local/", false},
      {"erp.firma.local:", "https://erp.firma.local/", false},
      {"erp.firma.local:99999", "https://erp.firma.local/", false},
      // IPv6 addresses, in brackets (then with a port) or bare.
      {"[fe80::1]", "http://[fe80::1]/", true},
      {"[FE80::1]", "http://[fe80::1]:8080/", true},
      {"fe80::1", "http://[fe80::1]:8080/", true},
      {"fe80::*", "http://[fe80::abcd]/", true},
      {"[::1]:8443", "https://[::1]:8443/", true},
      {"[::1]:8443", "https://[::1]/", false},
      {"[::1", "https://[::1]/", false},
      {"[::1]x", "https://[::1]/", false},
      {"fe80::1", "http://fe80.example/", false},
      // <local>: names without a dot, and loopback.
      {"<local>", "https://intranet/", true},
      {"<local>", "https://intranet:8443/", true},
      {"<LOCAL>", "https://intranet/", true},
      {"<local>", "https://localhost:8443/", true},
      {"<local>", "http://127.0.0.1:8080/", true},
      {"<local>", "http://127.1.2.3/", true},
      {"<local>", "http://[::1]:8080/", true},
      {"<local>", "https://intranet.firma.local/", false},
      {"<local>", "http://10.0.0.1/", false},
      {"<local>", "http://[fe80::1]/", false},
      {"<local>", "http://127.example/", false},
      {"<local>;*.firma.local", "https://erp.firma.local/", true},
      // A URL that cannot be parsed goes nowhere direct.
      {"*", "not a url", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bypassesProxy(c.list, c.url), c.direct) << '"' << c.list << "\" " << c.url;
  }
}

}  // namespace
}  // namespace accbridge::platform
