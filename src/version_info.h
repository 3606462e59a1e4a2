#pragma once

#include <string>
#include <vector>

namespace accbridge {

// What `accbridge --version` prints, one line each: this program, libcurl,
// the TLS library libcurl uses, and expat, as linked into this build.
std::vector<std::string> versionLines();

}  // namespace accbridge
