#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/api_base.h"

namespace accbridge {

// What `accbridge --help` prints, one line each: how a run is written, every
// service with its methods (from the services themselves, so the list cannot
// drift), the parser's flags, and where the full description is.
std::vector<std::string> usageLines(const std::vector<std::unique_ptr<API_BASE>>& apis);

}  // namespace accbridge
