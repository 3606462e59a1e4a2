/*
 * Fills the buffer from the system's preferred generator, chunk by chunk, and throws at the first
 * chunk that fails.
 */
#include "platform/system/uuid.h"

// windows.h first: bcrypt.h builds on its definitions.
#include <windows.h>

#include <bcrypt.h>

#if defined(_MSC_VER)
#pragma comment(lib, "bcrypt")
#endif

namespace accbridge::platform {

void secureRandomBytes(unsigned char* bytes, std::size_t count) {
  constexpr std::size_t kChunk = 1u << 20;  // well inside a ULONG
  while (count > 0) {
    // The cap keeps the cast from truncating a large count: 2,500,000 bytes go as 1,048,576,
    // 1,048,576 and 402,848.
    const ULONG chunk = static_cast<ULONG>(count > kChunk ? kChunk : count);
    const NTSTATUS status = BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      throw RandomSourceError("the secure random source failed: BCryptGenRandom returned " +
                              std::to_string(static_cast<long>(status)));
    }
    bytes += chunk;
    count -= chunk;
  }
}

}  // namespace accbridge::platform
