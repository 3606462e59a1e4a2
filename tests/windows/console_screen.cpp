// Runs a program with its stdout and stderr on a console of its own, and
// writes what the console then shows, one screen row a line in UTF-8, to a
// file:
//   accbridge_console_screen <screen-file> <code-page> <program> [arguments...]
// The console is a pseudo console, which needs no window (wine's ordinary
// console does), set to <code-page> for its output, as a console of a
// Windows in another language is. The rows are read as the characters the
// console holds, so a program that writes bytes in a code page other than
// the console's shows other characters there. Exits with the program's exit
// status.

#define _WIN32_WINNT 0x0A00
#define NTDDI_VERSION 0x0A000006

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr SHORT kColumns = 400;
constexpr SHORT kRows = 50;

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(backslashes * 2, L'\\');
  return text + L"\"";
}

std::wstring commandLine(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const std::wstring& argument : arguments)
    line += (line.empty() ? L"" : L" ") + quoted(argument);
  return line;
}

DWORD fail(const char* what) {
  std::fprintf(stderr, "accbridge_console_screen: %s failed: error %lu\n", what, GetLastError());
  return 125;
}

DWORD runAndWait(std::wstring line, STARTUPINFOW* start, BOOL inherit, DWORD flags) {
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr,
                      start, &process)) {
    return fail("CreateProcess");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

// Inside the pseudo console: runs the program on it, then reads it.
DWORD inside(const std::vector<std::wstring>& arguments) {
  const std::wstring& screenFile = arguments[0];
  SetConsoleOutputCP(static_cast<UINT>(std::wcstoul(arguments[1].c_str(), nullptr, 10)));
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inheritable, OPEN_EXISTING, 0, nullptr);
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inheritable, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) return fail("CONOUT$");
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = output;
  start.hStdError = output;
  const DWORD status =
      runAndWait(commandLine(std::vector<std::wstring>(arguments.begin() + 2, arguments.end())),
                 &start, TRUE, 0);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output, &screen)) return fail("GetConsoleScreenBufferInfo");
  std::string rows;
  std::wstring row(static_cast<std::size_t>(screen.dwSize.X), L' ');
  for (SHORT y = 0; y <= screen.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(output, row.data(), static_cast<DWORD>(row.size()),
                                     COORD{0, y}, &read)) {
      return fail("ReadConsoleOutputCharacter");
    }
    std::wstring text = row.substr(0, read);
    text.erase(text.find_last_not_of(L' ') + 1);
    rows += utf8(text) + "\n";
  }
  const HANDLE file = CreateFileW(screenFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (file == INVALID_HANDLE_VALUE ||
      !WriteFile(file, rows.data(), static_cast<DWORD>(rows.size()), &written, nullptr)) {
    return fail("writing the screen file");
  }
  CloseHandle(file);
  return status;
}

// Outside: makes the pseudo console and starts this program again on it.
DWORD outside(const std::wstring& self, const std::vector<std::wstring>& arguments) {
  HANDLE inputRead, inputWrite, outputRead, outputWrite;
  if (!CreatePipe(&inputRead, &inputWrite, nullptr, 0) ||
      !CreatePipe(&outputRead, &outputWrite, nullptr, 0)) {
    return fail("CreatePipe");
  }
  HPCON console = nullptr;
  if (FAILED(CreatePseudoConsole(COORD{kColumns, kRows}, inputRead, outputWrite, 0, &console))) {
    return fail("CreatePseudoConsole");
  }
  // What the console sends on to its terminal is read and dropped, so that
  // it never waits for a full pipe.
  std::thread drain([outputRead] {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(outputRead, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
  });
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  InitializeProcThreadAttributeList(list, 1, 0, &size);
  UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console, sizeof console,
                            nullptr, nullptr);
  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.lpAttributeList = list;
  std::vector<std::wstring> line{self, L"--inside"};
  line.insert(line.end(), arguments.begin(), arguments.end());
  const DWORD status =
      runAndWait(commandLine(line), &start.StartupInfo, FALSE, EXTENDED_STARTUPINFO_PRESENT);
  ClosePseudoConsole(console);
  CloseHandle(outputWrite);
  drain.join();
  DeleteProcThreadAttributeList(list);
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments[0] == L"--inside") {
    arguments.erase(arguments.begin());
    return static_cast<int>(inside(arguments));
  }
  if (arguments.size() < 3) {
    std::fprintf(stderr,
                 "usage: accbridge_console_screen <screen-file> <code-page> <program> "
                 "[arguments...]\n");
    return 2;
  }
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return static_cast<int>(outside(self, arguments));
}
