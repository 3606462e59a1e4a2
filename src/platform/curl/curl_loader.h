#pragma once

// Where libcurl is loaded at its first use rather than linked (see
// curl_loader_posix.cpp).

namespace accbridge::platform {

// A function of the loaded libcurl or of a library it loaded itself (its TLS
// library, say), loading libcurl when it is not yet; nullptr when there is no
// such function. Linking such a library directly would load it at every
// start, for every run.
void* curlLibrarySymbol(const char* name);

}  // namespace accbridge::platform
