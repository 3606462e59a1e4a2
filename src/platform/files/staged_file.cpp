/*
 * Makes and recognises the names of staged files; the sweeps delete nothing that isStagedFileName
 * refuses, so it must accept every name newStagedFileName gives.
 */
#include "platform/files/staged_file.h"

#include <cstdio>
#include <random>
#include <string>

namespace accbridge::platform {

namespace {

constexpr std::string_view kPrefix = "~accbridge-";
constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kHexDigits = 16;

}  // namespace

bool isStagedFileName(std::string_view name) {
  // 11 + 16 + 5 = 32 characters, checked first because the subtraction below would wrap on a name
  // shorter than the suffix.
  if (name.size() != kPrefix.size() + kHexDigits + kSuffix.size()) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  if (name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  for (const char c : name.substr(kPrefix.size(), kHexDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string newStagedFileName() {
  std::random_device random;
  std::uniform_int_distribution<unsigned long long> draw;
  char name[48];
  // Spells out the constants above again, so they change together; the padding keeps the length
  // fixed, 42 giving fourteen zeros and then 2a.
  std::snprintf(name, sizeof name, "~accbridge-%016llx.part", draw(random));
  return name;
}

}  // namespace accbridge::platform
