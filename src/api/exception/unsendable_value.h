#pragma once

// A value from the command line that no request can carry where it would
// go: in a URL or a header line, a control character (a line break above
// all) would end the line or change what the server reads. The run stops
// before any request, on the general failure path; the diagnostic names the
// flag, never the value, which may be a secret.

#include <stdexcept>
#include <string>
#include <string_view>

#include "text/ascii.h"

namespace accbridge {

class UnsendableValue : public std::runtime_error {
 public:
  explicit UnsendableValue(const std::string& flag)
      : std::runtime_error("the value of " + flag +
                           " holds a control character, which a request cannot carry"),
        flag(flag) {}
  std::string flag;
};

// Throws UnsendableValue when the value after `flag` holds a control character.
inline void requireSendable(const std::string& flag, std::string_view value) {
  if (text::hasAsciiControl(value)) throw UnsendableValue(flag);
}

}  // namespace accbridge
