// Linked into the Windows test build only (ACCBRIDGE_WINDOWS_TEST_BUILD):
// makes the C runtime's stream-opening calls refuse every mode that
// msvcrt.dll refuses. Wine's msvcrt accepts letters such as "x" and "e" that
// the real one answers with EINVAL, so without this the suites under Wine
// would pass a build that cannot create a file on Windows.
//
// The calls are imported from the DLL through pointers named __imp_<name>;
// the linker's --wrap points our references at the pointers below instead.

#include <cerrno>
#include <cstdio>
#include <cwchar>

namespace {

// The letters every msvcrt.dll understands: r, w, a, then + b t.
template <typename Char>
bool acceptedByMsvcrt(const Char* mode) {
  if (mode == nullptr || (*mode != 'r' && *mode != 'w' && *mode != 'a')) return false;
  for (const Char* letter = mode + 1; *letter != 0; ++letter) {
    if (*letter != '+' && *letter != 'b' && *letter != 't') return false;
  }
  return true;
}

}  // namespace

extern "C" {

using NarrowOpen = std::FILE* (*)(const char*, const char*);
using WideOpen = std::FILE* (*)(const wchar_t*, const wchar_t*);
using NarrowDescriptorOpen = std::FILE* (*)(int, const char*);
using WideDescriptorOpen = std::FILE* (*)(int, const wchar_t*);

extern NarrowOpen __real___imp_fopen;
extern WideOpen __real___imp__wfopen;
extern NarrowDescriptorOpen __real___imp__fdopen;
extern WideDescriptorOpen __real___imp__wfdopen;

static std::FILE* strictFopen(const char* path, const char* mode) {
  if (!acceptedByMsvcrt(mode)) return errno = EINVAL, nullptr;
  return __real___imp_fopen(path, mode);
}
static std::FILE* strictWfopen(const wchar_t* path, const wchar_t* mode) {
  if (!acceptedByMsvcrt(mode)) return errno = EINVAL, nullptr;
  return __real___imp__wfopen(path, mode);
}
static std::FILE* strictFdopen(int descriptor, const char* mode) {
  if (!acceptedByMsvcrt(mode)) return errno = EINVAL, nullptr;
  return __real___imp__fdopen(descriptor, mode);
}
static std::FILE* strictWfdopen(int descriptor, const wchar_t* mode) {
  if (!acceptedByMsvcrt(mode)) return errno = EINVAL, nullptr;
  return __real___imp__wfdopen(descriptor, mode);
}

NarrowOpen __wrap___imp_fopen = strictFopen;
WideOpen __wrap___imp__wfopen = strictWfopen;
NarrowDescriptorOpen __wrap___imp__fdopen = strictFdopen;
WideDescriptorOpen __wrap___imp__wfdopen = strictWfdopen;
}
