#pragma once

// The decoder of embedded files: invoices carry them as base64 text inside an
// element, wrapped into lines or indented as the sender's XML writer pleased.

#include <cstddef>
#include <string>
#include <string_view>

namespace accbridge::text {

struct Base64Decoded {
  std::string bytes;    // the decoded content when `failure` is empty
  std::string failure;  // why nothing was decoded; empty on success
};

// Strict standard base64 with XML white space anywhere; nothing is decoded
// when the result would exceed maxBytes.
Base64Decoded decodeBase64Strict(std::string_view text, std::size_t maxBytes);

}  // namespace accbridge::text
