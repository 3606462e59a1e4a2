#pragma once

// Random (version 4) UUIDs, as request identifiers. The randomness comes from
// the operating system's cryptographically secure source, never from a
// seeded library generator, so identifiers cannot be predicted or repeated.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace accbridge::platform {

class RandomSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills `bytes` from the system's secure random source. Throws RandomSourceError.
void secureRandomBytes(unsigned char* bytes, std::size_t count);

using UuidBytes = std::array<unsigned char, 16>;

// The canonical text (8-4-4-4-12 lower-case hex digits) of the version 4 UUID
// made from 16 random bytes: the version and variant bits are set here.
std::string uuidV4Text(UuidBytes bytes);

// A fresh random version 4 UUID in canonical text form.
std::string newUuidV4();

}  // namespace accbridge::platform
