/*
 * Fills a buffer from the system's preferred random generator, or throws RandomSourceError if a
 * call fails.
 */
#include "platform/uuid.h"

#include <windows.h>
#include <bcrypt.h>

#include <limits>

#if defined(_MSC_VER)
#pragma comment(lib, "bcrypt")
#endif

namespace accbridge::platform {

void secureRandomBytes(unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    // BCryptGenRandom takes a ULONG count, which has 32 bits while size_t may have 64, so a larger
    // request is split over several calls.
    const ULONG chunk = count > std::numeric_limits<ULONG>::max()
                            ? std::numeric_limits<ULONG>::max()
                            : static_cast<ULONG>(count);
    const NTSTATUS status =
        BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      throw RandomSourceError("the secure random source failed: BCryptGenRandom returned " +
                              std::to_string(static_cast<long>(status)));
    }
    bytes += chunk;
    count -= chunk;
  }
}

}  // namespace accbridge::platform
