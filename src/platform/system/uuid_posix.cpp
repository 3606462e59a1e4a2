/*
 * Fills the buffer from the kernel, through getrandom on Linux and through /dev/urandom elsewhere
 * or when the kernel lacks that call. Both loops advance by the count returned, since one call may
 * give less than asked, and retry after an interrupting signal.
 */
#include "platform/system/uuid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace accbridge::platform {

namespace {

[[noreturn]] void fail(const char* what, int error) {
  throw RandomSourceError(std::string("the secure random source failed: ") + what + ": " +
                          std::strerror(error));
}

// The kernel's pool through the device file, for systems without getrandom.
void fromDevice(unsigned char* bytes, std::size_t count) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open /dev/urandom", errno);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // End of file sets no errno, so it is reported as EIO; the error is saved before close can
      // change errno.
      const int error = got < 0 ? errno : EIO;
      ::close(fd);
      fail("read /dev/urandom", error);
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
}

}  // namespace

void secureRandomBytes(unsigned char* bytes, std::size_t count) {
#if defined(__linux__)
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::getrandom(bytes + done, count - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSYS) {  // a kernel older than the call
        // The device fills just the rest, keeping the bytes already obtained.
        fromDevice(bytes + done, count - done);
        return;
      }
      fail("getrandom", errno);
    }
    done += static_cast<std::size_t>(got);
  }
#else
  fromDevice(bytes, count);
#endif
}

}  // namespace accbridge::platform
