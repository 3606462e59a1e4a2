#include "platform/system/console.h"

// windows.h first: the other Windows headers build on its definitions.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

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

// Small pieces: a write larger than the console's heap fails as a whole
// (ERROR_NOT_ENOUGH_MEMORY).
constexpr std::size_t kConsolePiece = 8192;

// A console, not a pipe, a file or the NUL device (also a character
// device, but without a console mode).
bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != FALSE;
}

// Every character, in pieces that never split a surrogate pair; gives what
// the console refused to take (nothing when all went well).
std::wstring_view writeConsole(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    std::size_t piece = std::min(text.size(), kConsolePiece);
    if (piece < text.size() && IS_HIGH_SURROGATE(text[piece - 1])) --piece;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(piece), &written, nullptr) ||
        written == 0) {
      break;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
  return text;
}

}  // namespace

void writeStandard(StandardStream stream, std::string_view text) {
  const bool output = stream == StandardStream::output;
  FILE* file = output ? stdout : stderr;
  const HANDLE handle = GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  // Whatever the C runtime holds goes first, so that lines keep their order.
  std::fflush(file);
  std::string rest(text);
  if (isConsole(handle)) {
    const std::wstring wide = wideFromUtf8(text);
    // What a console refuses still goes out, as bytes, rather than be lost.
    rest = utf8FromWide(writeConsole(handle, wide));
  }
  std::fwrite(rest.data(), 1, rest.size(), file);
  std::fflush(file);
}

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
