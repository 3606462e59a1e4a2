#pragma once

// The process's standard streams and command line, the way the calling
// application sees them: UTF-8 arguments, and stdout lines ending in CR LF on
// every platform.

#include <string>
#include <string_view>
#include <vector>

namespace accbridge::platform {

// Puts stdout and stderr into binary mode where the platform translates.
void prepareStandardStreams();

// The argument vector as UTF-8 texts, program path first.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// One line on standard output, ended by CR LF and flushed at once, so that the
// caller sees it even if the run then ends abnormally.
void printLine(std::string_view line);

// One line on standard error, ended by LF.
void printDiagnostic(std::string_view line);

enum class StandardStream { output, error };

// UTF-8 `text` on the stream, flushed at once: the bytes themselves to a
// pipe or a file; on a Windows console the characters, which the console
// would otherwise read in its own code page.
void writeStandard(StandardStream stream, std::string_view text);

}  // namespace accbridge::platform
