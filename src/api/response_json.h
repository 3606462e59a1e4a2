#pragma once

#include "json/json.h"
#include "platform/http_response.h"

namespace accbridge {

// The body of a response decoded strictly by its charset and parsed as JSON.
// Throws json::ParseError, a body that does not decode included. The document
// may point into the response, so it must not outlive it.
json::Document responseJson(const platform::HttpResponse& response);

}  // namespace accbridge
