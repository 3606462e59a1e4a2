#pragma once

// What the test build's CreateFileW refuses beyond a long path, as Windows
// does where wine is lenient.

#include <windows.h>

// Windows refuses to recreate (CREATE_ALWAYS) an existing hidden or system
// file with "access denied" unless the call names those attributes too
// (documented with CreateFile); wine recreates it.
bool refusesHiddenOverwrite(LPCWSTR path, DWORD disposition, DWORD flags);
// With ACCBRIDGE_TEST_UNDELETABLE naming a file, an existing file of that
// name refuses every opening for DELETE access with "access denied", as a
// file on a share does where the user's group may write files but not
// modify them; wine keeps no access lists.
bool refusesDeletion(LPCWSTR path, DWORD access);
