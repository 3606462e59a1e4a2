#pragma once

// The mark Windows gives a file that came from the internet (the
// "Zone.Identifier" stream that browsers and mail clients write): Office
// opens such a file in Protected View and SmartScreen checks a program
// before it runs. Elsewhere nothing reads such a mark, and nothing is done.

#include "platform/files/native_file.h"

namespace accbridge::platform {

// Marks the open `file` as come from the internet zone. Called before the
// file gets its final name, so that it is never seen there unmarked (a
// rename keeps a file's streams). A file system without named streams (FAT,
// some shares) takes no mark and that is no failure; any other failure
// throws FileError as a failed write of the file would, as the file system
// that cannot take the mark (full, failing) would fail the next write too.
void markAsFromInternet(const NativeFile& file);

}  // namespace accbridge::platform
