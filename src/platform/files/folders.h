#pragma once

// Folder operations that must behave the same on every platform although the
// platforms differ: a link (a symbolic link, or on Windows also a junction) is
// always treated as an entry of its own and never followed when deleting, and
// folders are listed in the order the file system yields their entries.
// Failures throw FileError with the platform's description of the cause.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace accbridge::platform {

enum class EntryKind { missing, file, folder, link, other };

// What is at the path itself, a link not followed.
EntryKind entryKind(const std::filesystem::path& path);

// Whether anything exists at the path, a link followed to what it names (a
// dangling link names nothing).
bool pathExists(const std::filesystem::path& path);

// Creates the folder and every missing parent; an existing folder is fine.
void createFolders(const std::filesystem::path& path);

// Creates the folder alone, its parent being there; an existing folder (or a
// link to one) is fine.
void createFolder(const std::filesystem::path& path);

// The names of the folder's entries (UTF-8), without "." and "..", in the
// order the file system gives them.
std::vector<std::string> listFolder(const std::filesystem::path& path);

// Deletes a file, or a link of any kind as the link itself.
void removeEntry(const std::filesystem::path& path);

// Deletes a folder with everything inside it; links inside are deleted as
// entries, never followed. A link given here is deleted as a link.
void removeTree(const std::filesystem::path& path);

// Absolute against the current folder and normalised (no "." or ".." steps,
// the platform's separators), without resolving links.
std::filesystem::path absoluteNormal(const std::filesystem::path& path);

// Absolute and normalised with every link resolved, as far as the path exists;
// the part that does not exist is normalised as written.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies inside it. Both must be resolved paths.
// Compares the way the platform's file names compare.
bool containsPath(const std::filesystem::path& outer, const std::filesystem::path& inner);

}  // namespace accbridge::platform
