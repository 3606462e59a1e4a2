#pragma once

// Where the process may load the system's libraries from.

#include <vector>

namespace accbridge::platform {

// Limits the search for DLLs loaded from now on to System32, so that a file
// placed beside the program under a system DLL's name is never run. Called
// first in main: the DLLs that are not KnownDLLs (WinHTTP, bcrypt, crypt32,
// secur32) are delay-loaded at their first use. Nothing to do elsewhere.
void restrictLibrarySearchToSystem();

// The system DLLs that HTTPS needs, loaded from System32 for as long as the
// client lives. Windows' own libraries load some of them by name (its TLS
// provider loads crypt32); once loaded, a module is what every later load of
// that name gets, whoever asks and by whatever search order. Nothing is
// loaded elsewhere.
class NetworkLibraries {
 public:
  NetworkLibraries();
  ~NetworkLibraries();
  NetworkLibraries(const NetworkLibraries&) = delete;
  NetworkLibraries& operator=(const NetworkLibraries&) = delete;

 private:
  std::vector<void*> modules_;
};

}  // namespace accbridge::platform
