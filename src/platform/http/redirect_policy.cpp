#include "platform/http/redirect_policy.h"

#include "platform/curl/curl_url.h"
#include "platform/http/url_display.h"
#include "text/ascii.h"

namespace accbridge::platform {

namespace {

struct Origin {
  std::string scheme;  // lower case, as libcurl gives it
  std::string host;
  std::string port;  // the scheme's default when none is written
};

std::optional<Origin> originOf(const ParsedUrl& url) {
  Origin origin{url.part(CURLUPART_SCHEME), url.part(CURLUPART_HOST),
                url.part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  if (origin.scheme.empty() || origin.host.empty()) return std::nullopt;
  return origin;
}

std::optional<Origin> originOf(const std::string& url) {
  ParsedUrl parsed;
  if (parsed.parse(url, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  return originOf(parsed);
}

// Origins are the same when scheme, host and port are. Hosts are compared
// ASCII case-blind: a name's case does not change where it leads
// (internationalised names arrive in their ASCII form).
bool same(const std::optional<Origin>& a, const std::optional<Origin>& b) {
  return a && b && a->scheme == b->scheme && text::equalsIgnoringCase(a->host, b->host) &&
         a->port == b->port;
}

bool movesElsewhere(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 301 and 302 after a POST are turned into a GET by every client in use, and
// 303 asks for it: the body answered for does not go again. 307 and 308 ask
// for the same request once more, body and all.
bool keepsMethod(int status) { return status == 307 || status == 308; }

RedirectDecision refused(std::string reason) {
  RedirectDecision decision;
  decision.kind = RedirectDecision::Kind::kRefused;
  decision.reason = std::move(reason);
  return decision;
}

}  // namespace

RedirectDecision nextHop(int status, const Hop& current, const std::optional<std::string>& location,
                         const RedirectRules& rules) {
  // 304 answers a conditional request, 300 offers a choice, 305 and 306 are
  // retired: none names a place to go to, whatever its headers say.
  if (!movesElsewhere(status) || !location || text::trimAscii(*location).empty()) return {};

  // The Location is taken relative to the URL it answers, as a browser does.
  ParsedUrl target;
  if (target.parse(current.url, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      target.parse(*location, CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK) {
    return refused("the server redirected it to a place that is not a URL");
  }
  const std::string url = target.part(CURLUPART_URL);
  const std::optional<Origin> from = originOf(current.url);
  const std::optional<Origin> to = originOf(target);
  if (!from || !to) return refused("the server redirected it to a place that is not a URL");

  // Leaving TLS would hand what the request carries, and what comes back, to
  // anyone on the way; an http:// link may still move on to https://.
  if (to->scheme == "http" && from->scheme == "https") {
    return refused("the server redirected it from https to plain http (" + displayUrl(url) +
                   "), which is never followed");
  }
  if (to->scheme != "https" && !(to->scheme == "http" && rules.allowPlainHttp)) {
    return refused("the server redirected it to " + displayUrl(url) +
                   ", a scheme this request may not use");
  }

  RedirectDecision decision;
  decision.kind = RedirectDecision::Kind::kFollow;
  decision.next.url = url;
  decision.next.verb = keepsMethod(status) ? current.verb : "GET";
  decision.next.redirectsBefore = current.redirectsBefore + 1;
  const bool sameOrigin = same(from, to);
  // What the caller added (credentials, ids) was meant for one origin only;
  // once a chain has left it, it never gets them back, even should it
  // return, as the way back was chosen by someone else.
  decision.next.ownHeaders = current.ownHeaders && sameOrigin;
  // The e-invoice service takes its credentials in the JSON body, not in a
  // header, so a body is as secret as any header. A 307 or 308 to another
  // origin asks for that body to go there; as it cannot go, the request is
  // not repeated at all and the redirect itself is the answer, judged by
  // the method as any other status.
  if (decision.next.verb == "POST" && !sameOrigin) return {};
  if (current.redirectsBefore >= rules.maxRedirects) {
    return refused("the server redirected it more than " + std::to_string(rules.maxRedirects) +
                   " times");
  }
  return decision;
}

}  // namespace accbridge::platform
