#pragma once

#include <windows.h>

// SetFileInformationByHandle as the program calls it; with
// ACCBRIDGE_TEST_NAMED_STREAMS set, a file renamed through its handle takes
// its "Zone.Identifier" stream along, as NTFS does (named_streams.cpp).
BOOL setInformationKeepingStreams(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                  DWORD size);
