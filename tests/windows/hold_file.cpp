// Holds a file open for a while, as an antivirus scanner, a search indexer
// or the calling application reading the last result does:
//   accbridge_hold_file <path> <milliseconds> [share-delete|share-read]
// Without sharing by default; with "share-delete" others may delete it,
// which Windows then only marks, leaving the file in its folder until it is
// let go; with "share-read" others may read it, as a spreadsheet program
// shares a file it shows. Prints "held" once the file is held, so that a
// test knows when to start.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  DWORD sharing = 0;
  if (argc == 4 && std::strcmp(argv[3], "share-delete") == 0) {
    sharing = FILE_SHARE_DELETE;
  } else if (argc == 4 && std::strcmp(argv[3], "share-read") == 0) {
    sharing = FILE_SHARE_READ;
  } else if (argc != 3) {
    std::fprintf(stderr,
                 "usage: accbridge_hold_file <path> <milliseconds> [share-delete|share-read]\n");
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot hold %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  CloseHandle(file);
  return 0;
}
