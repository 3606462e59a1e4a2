#include "platform/system/console.h"

// windows.h first: the other Windows headers build on its definitions.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>

#include <memory>

#include "platform/system/wide_text_win32.h"

namespace accbridge::platform {

void prepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

struct LocalFreeDeleter {
  void operator()(wchar_t** p) const { LocalFree(p); }
};

}  // namespace

// The narrow argv of a Windows program is in the ANSI code page and loses
// every character outside it; the wide command line keeps them all.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<wchar_t*, LocalFreeDeleter> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(utf8FromWide(wide.get()[i]));
  return arguments;
}

}  // namespace accbridge::platform
