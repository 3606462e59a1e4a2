#pragma once

// Values placed into a URL. Whatever they hold arrives as data: every byte
// outside RFC 3986's unreserved set (letters, digits, '-', '.', '_', '~') is
// percent-encoded, so '/', '?', '#', '%', spaces and the bytes of non-ASCII
// UTF-8 can never add a segment, a query or a fragment, nor be decoded into
// one by the server.

#include <string>
#include <string_view>

namespace accbridge::text {

// One path segment. A value of only "." or ".." is encoded too ("%2E",
// "%2E%2E"): as written, it would be a step within the path, which libcurl
// and servers remove before the request reaches its target.
std::string encodePathSegment(std::string_view value);

// One value of a query's name=value pair.
std::string encodeQueryValue(std::string_view value);

}  // namespace accbridge::text
