#pragma once

// Where a request goes after an answer that redirects it, and with what.
// Every hop of every request is decided here and nowhere else; the decision
// depends only on its arguments, so that it can be tried case by case.

#include <optional>
#include <string>

namespace accbridge::platform {

// One hop of a request as it goes out.
struct Hop {
  std::string verb;  // "GET" or "POST"; a POST carries the request's body
  std::string url;
  // The caller's own headers (credentials, request ids, content types) go
  // with it; they stay with the origin the request was meant for.
  bool ownHeaders = true;
  int redirectsBefore = 0;  // redirects followed to reach this hop
};

// What the request allows its redirects.
struct RedirectRules {
  int maxRedirects = 0;
  bool allowPlainHttp = false;
};

struct RedirectDecision {
  enum class Kind {
    kFinal,    // the answer is the final one, whatever its status
    kFollow,   // `next` is the next hop
    kRefused,  // the request fails: `reason` says why, without secrets
  };
  Kind kind = Kind::kFinal;
  Hop next;
  std::string reason;

  bool sendsBody() const { return kind == Kind::kFollow && next.verb == "POST"; }
};

// The decision after an answer of `status` to `current`. `location` is the
// answer's Location header as sent, relative or absolute; nothing when it
// has none.
RedirectDecision nextHop(int status, const Hop& current, const std::optional<std::string>& location,
                         const RedirectRules& rules);

}  // namespace accbridge::platform
