#pragma once

// A file that takes another's place by a rename is a new file: it has the
// attributes and the access list it was created with, not the old one's. A
// staged file is given the old one's before it is renamed.
//
// ReplaceFile would carry them over itself, but it opens the replacement
// without sharing, and a staged file stays open without FILE_SHARE_DELETE
// until it is placed (that is how another run's sweep tells it is live).

#include <windows.h>

#include <string>

namespace accbridge::platform {

// Gives the open staged file (opened with READ_CONTROL and WRITE_DAC) the
// hidden, system and not-indexed attributes and the access list of the file
// at `target`, where one exists and may be looked at. The owner stays this
// run's user: only a backup operator may name another. Throws FileError
// (the system's words alone) when the access list cannot be carried over.
void keepLookOf(const std::wstring& target, HANDLE staged);

}  // namespace accbridge::platform
