/*
 * Decides by text alone whether one Windows path lies inside another. Each path has its slashes
 * unified and device prefix removed, is split at backslashes, and is folded into a root followed
 * by names. Containment is then a comparison of the leading steps, so both paths must pass through
 * the same reduction.
 */
#include "platform/files/windows_path_lexical.h"

#include <algorithm>

namespace accbridge::platform {

namespace {

bool startsWith(std::wstring_view text, std::wstring_view head) {
  return text.substr(0, head.size()) == head;
}

// "\\?\UNC\server\share" and "\\.\UNC\server\share" are "\\server\share";
// "\\?\C:\x" and "\\.\C:\x" are "C:\x".
std::wstring withoutDevicePrefix(std::wstring path) {
  // Slashes are turned first, so that "//?/C:/x" matches the prefixes below too.
  std::replace(path.begin(), path.end(), L'/', L'\\');
  for (const std::wstring_view prefix : {L"\\\\?\\", L"\\\\.\\"}) {
    if (!startsWith(path, prefix)) continue;
    path.erase(0, prefix.size());
    if (path.size() >= 4 && (path[0] == L'U' || path[0] == L'u') &&
        (path[1] == L'N' || path[1] == L'n') && (path[2] == L'C' || path[2] == L'c') &&
        path[3] == L'\\') {
      path.replace(0, 4, L"\\\\");
    }
    break;
  }
  return path;
}

std::vector<std::wstring> splitNames(std::wstring_view text) {
  std::vector<std::wstring> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    // With no separator left, `end` becomes the text's size and `start` then passes it, which ends
    // the loop.
    const std::size_t end = std::min(text.find(L'\\', start), text.size());
    if (end > start) names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

std::vector<std::wstring> windowsPathSteps(std::wstring_view path) {
  const std::wstring plain = withoutDevicePrefix(std::wstring(path));
  std::vector<std::wstring> names;
  std::wstring root;
  if (startsWith(plain, L"\\\\")) {
    // A share's root is its server and share name together.
    names = splitNames(std::wstring_view(plain).substr(2));
    root = L"\\\\";
    for (std::size_t part = 0; part < 2 && !names.empty(); ++part) {
      if (part == 1) root += L'\\';
      root += names.front();
      names.erase(names.begin());
    }
  } else if (plain.size() >= 2 && plain[1] == L':') {
    root = plain.substr(0, 2);
    names = splitNames(std::wstring_view(plain).substr(2));
  } else {
    names = splitNames(plain);
  }
  // The root keeps the first place even when it is empty, so ".." can stop at size 1:
  // "C:\a\..\..\b" gives "C:", "b".
  std::vector<std::wstring> steps{root};
  for (std::wstring& name : names) {
    if (name == L".") continue;
    if (name == L"..") {
      if (steps.size() > 1) steps.pop_back();
      continue;
    }
    steps.push_back(std::move(name));
  }
  return steps;
}

bool windowsPathContains(std::wstring_view outer, std::wstring_view inner,
                         NameComparison sameName) {
  const std::vector<std::wstring> outerSteps = windowsPathSteps(outer);
  const std::vector<std::wstring> innerSteps = windowsPathSteps(inner);
  // std::equal gets no end for the inner steps, so a shorter inner path must be turned away before
  // it. Whole names are compared: "C:\out" does not contain "C:\output\a".
  if (innerSteps.size() < outerSteps.size()) return false;
  return std::equal(outerSteps.begin(), outerSteps.end(), innerSteps.begin(),
                    [&](const std::wstring& a, const std::wstring& b) { return sameName(a, b); });
}

}  // namespace accbridge::platform
