#include "api/parser/attachment_name.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "api/parser/attachment_type.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace accbridge::parser {
namespace {

constexpr std::string_view kSeparators = "/\\";
// Characters Windows refuses in a name besides the control characters.
constexpr std::string_view kRefused = "<>:\"/\\|?*";

bool isRefused(char32_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  if (c < 0x80 && kRefused.find(static_cast<char>(c)) != std::string_view::npos) return true;
  // Direction marks and overrides: Windows takes them, but they let a name
  // show its letters in another order than they are in ("x<RLO>fdp.pdf"
  // reads as an extension the file does not have).
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The hint's own characters that Windows takes in a name; every other
// character, and every byte that is not UTF-8, becomes '_'.
std::string acceptedCharacters(std::string_view hint) {
  std::string name;
  name.reserve(hint.size());
  for (std::size_t i = 0; i < hint.size();) {
    const auto sequence = text::decodeUtf8At(hint, i);
    if (!sequence || isRefused(sequence->codePoint)) {
      name += '_';
      i += sequence ? sequence->length : 1;
      continue;
    }
    name.append(hint, i, sequence->length);
    i += sequence->length;
  }
  return name;
}

// Windows drops trailing dots and spaces from a name it is given, so a name
// that had them would not be the name of the file made.
void dropTrailingDotsAndSpaces(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

// Where a name's last extension starts. A name that is only an extension
// (".pdf") has an empty stem, so it is saved as an attachment without a name.
std::size_t extensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name.size() : dot;
}

// Windows opens a device for these names whatever the folder, with any
// extension, and with spaces before the extension.
bool isDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  while (!base.empty() && base.front() == ' ') base.remove_prefix(1);
  const std::string lower = text::lowerAscii(base);
  static constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  if (std::find(std::begin(kDevices), std::end(kDevices), lower) != std::end(kDevices)) return true;
  if (lower.size() < 4 || (lower.compare(0, 3, "com") != 0 && lower.compare(0, 3, "lpt") != 0)) {
    return false;
  }
  const std::string_view number = std::string_view(lower).substr(3);
  // A digit, or a superscript one, two or three.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::size_t unitsOf(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

// The longest start of `name` within `units` UTF-16 code units, cut between
// characters.
std::string_view within(std::string_view name, std::size_t units) {
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < name.size()) {
    const auto sequence = text::decodeUtf8At(name, i);
    const std::size_t length = sequence ? sequence->length : 1;
    const std::size_t needed = sequence ? unitsOf(sequence->codePoint) : 1;
    if (used + needed > units) break;
    used += needed;
    i += length;
  }
  return name.substr(0, i);
}

std::size_t unitsLeft(std::size_t maxUnits, std::string_view taken) {
  const std::size_t units = utf16Units(taken);
  return maxUnits > units ? maxUnits - units : 0;
}

// The stem shortened so that the name with `tail` after it fits, without
// trailing dots and spaces.
std::string fittedStem(std::string_view stem, std::string_view tail, std::size_t maxUnits) {
  std::string fitted(within(stem, unitsLeft(maxUnits, tail)));
  dropTrailingDotsAndSpaces(fitted);
  return fitted;
}

std::string withoutDevice(std::string stem, std::string_view tail, std::size_t maxUnits) {
  if (!isDeviceName(stem + std::string(tail))) return stem;
  return fittedStem("_" + stem, tail, maxUnits);
}

}  // namespace

std::string attachmentFileName(std::string_view filenameHint, std::string_view extension,
                               std::size_t position, std::size_t maxUnits) {
  const std::size_t separator = filenameHint.find_last_of(kSeparators);
  std::string name = acceptedCharacters(
      separator == std::string_view::npos ? filenameHint : filenameHint.substr(separator + 1));
  dropTrailingDotsAndSpaces(name);
  const std::size_t dot = extensionStart(name);
  const std::string_view ownExtension = std::string_view(name).substr(dot);
  // The hint's extension stays when it names the chosen type; any other one,
  // which may be one that Windows runs, is replaced.
  const std::string savedExtension = !ownExtension.empty() && isSpellingOf(ownExtension, extension)
                                         ? text::lowerAscii(ownExtension)
                                         : std::string(extension);
  std::string stem = fittedStem(std::string_view(name).substr(0, dot), savedExtension, maxUnits);
  if (stem.empty()) {
    stem = fittedStem("prilog-" + std::to_string(position), savedExtension, maxUnits);
  }
  return withoutDevice(std::move(stem), savedExtension, maxUnits) + savedExtension;
}

std::string distinctFileName(std::string_view name, unsigned n, std::size_t maxUnits) {
  return markedFileName(name, std::to_string(n), maxUnits);
}

std::string markedFileName(std::string_view name, std::string_view mark, std::size_t maxUnits) {
  const std::size_t dot = extensionStart(name);
  const std::string tail = "-" + std::string(mark) + std::string(name.substr(dot));
  std::string stem(within(name.substr(0, dot), unitsLeft(maxUnits, tail)));
  return withoutDevice(std::move(stem), tail, maxUnits) + tail;
}

namespace {

// Letters whose case Windows folds one to one, by range: each is `shift`
// above its capital, or, in alternating ranges, capital and small letter
// take turns from the range's first code point on.
struct CaseRange {
  char32_t first;
  char32_t last;
  char32_t shift;
  bool alternating;
};

constexpr CaseRange kCaseRanges[] = {
    {0x41, 0x5A, 0x20, false},   {0xC0, 0xD6, 0x20, false},   {0xD8, 0xDE, 0x20, false},
    {0x100, 0x12F, 1, true},     {0x132, 0x137, 1, true},     {0x139, 0x148, 1, true},
    {0x14A, 0x177, 1, true},     {0x179, 0x17E, 1, true},     {0x386, 0x386, 0x26, false},
    {0x388, 0x38A, 0x25, false}, {0x38C, 0x38C, 0x40, false}, {0x38E, 0x38F, 0x3F, false},
    {0x391, 0x3A1, 0x20, false}, {0x3A3, 0x3AB, 0x20, false}, {0x400, 0x40F, 0x50, false},
    {0x410, 0x42F, 0x20, false}, {0x460, 0x481, 1, true},     {0x48A, 0x4BF, 1, true},
    {0x4C1, 0x4CE, 1, true},     {0x4D0, 0x52F, 1, true},     {0x531, 0x556, 0x30, false},
    {0x1E00, 0x1E95, 1, true},   {0x1EA0, 0x1EFF, 1, true},   {0xFF21, 0xFF3A, 0x20, false},
};

// The small letter of a capital. Letters that fold only one way in Windows
// (dotless i, long s, micro sign, final sigma) fold here too: a key that
// joins more names only costs a longer name, one that joins fewer would let
// one attachment take another's file.
char32_t foldedCase(char32_t c) {
  for (const CaseRange& range : kCaseRanges) {
    if (c < range.first || c > range.last) continue;
    if (range.alternating && (c - range.first) % 2 != 0) return c;
    return c + range.shift;
  }
  switch (c) {
    case 0x130:
    case 0x131:
      return 'i';
    case 0x17F:
      return 's';
    case 0x178:
      return 0xFF;
    case 0xB5:
      return 0x3BC;
    case 0x3C2:
      return 0x3C3;
    case 0x4C0:
      return 0x4CF;
    default:
      return c;
  }
}

void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Every folded letter is in the Basic Multilingual Plane.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string nameKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto sequence = text::decodeUtf8At(name, i);
    const std::size_t length = sequence ? sequence->length : 1;
    const char32_t folded = sequence ? foldedCase(sequence->codePoint) : 0;
    if (sequence && folded != sequence->codePoint) {
      appendUtf8(folded, key);
    } else {
      key.append(name, i, length);
    }
    i += length;
  }
  return key;
}

std::size_t utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto sequence = text::decodeUtf8At(utf8, i);
    units += sequence ? unitsOf(sequence->codePoint) : 1;
    i += sequence ? sequence->length : 1;
  }
  return units;
}

}  // namespace accbridge::parser
