#include "platform/system/library_search.h"

namespace accbridge::platform {

// The dynamic loader searches the system's own folders; libcurl is loaded by
// its soname (curl_loader_posix.cpp).
void restrictLibrarySearchToSystem() {}

NetworkLibraries::NetworkLibraries() = default;
NetworkLibraries::~NetworkLibraries() = default;

}  // namespace accbridge::platform
