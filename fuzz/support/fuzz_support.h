#pragma once

// What every fuzz target shares: a way to report a fault (abort, so that
// libFuzzer and the replay driver both see it), a scratch folder of its own,
// and small file helpers.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace accbridge::fuzz {

// Prints what went wrong and aborts.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

#define FUZZ_CHECK(condition, what)                              \
  do {                                                           \
    if (!(condition)) ::accbridge::fuzz::fail(what, #condition); \
  } while (false)

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A folder made for this process on first use and removed when it exits.
const std::filesystem::path& scratchDir();

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Input bytes shown for a report: printable ASCII as it is, the rest escaped.
std::string printable(std::string_view bytes, std::size_t limit = 200);

}  // namespace accbridge::fuzz
