#pragma once

#include <stdexcept>

namespace accbridge {

// Failure of a JSON-to-CSV converter: data of the wrong shape ("Data must be
// ...", the file untouched) or a write failure ("Failed to write CSV: ...").
class JsonToCsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace accbridge
