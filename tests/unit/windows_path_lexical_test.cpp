#include "platform/files/windows_path_lexical.h"

#include <gtest/gtest.h>

namespace accbridge::platform {
namespace {

// Case folding of the letters these cases use; on Windows the guard compares
// with the system's own rule (CompareStringOrdinal, ignoring case).
bool sameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  const auto fold = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool sameExactly(std::wstring_view a, std::wstring_view b) { return a == b; }

TEST(WindowsPathSteps, ReadsRootsPrefixesAndParentStepsAsWindowsDoes) {
  using Steps = std::vector<std::wstring>;
  EXPECT_EQ(windowsPathSteps(L"C:\\work\\in"), (Steps{L"C:", L"work", L"in"}));
  EXPECT_EQ(windowsPathSteps(L"C:/work//in\\.\\"), (Steps{L"C:", L"work", L"in"}));
  EXPECT_EQ(windowsPathSteps(L"C:\\..\\work\\x\\..\\in"), (Steps{L"C:", L"work", L"in"}));
  EXPECT_EQ(windowsPathSteps(L"\\\\?\\C:\\work"), (Steps{L"C:", L"work"}));
  EXPECT_EQ(windowsPathSteps(L"\\\\.\\C:\\work"), (Steps{L"C:", L"work"}));
  EXPECT_EQ(windowsPathSteps(L"\\\\?\\UNC\\srv\\share\\a"), (Steps{L"\\\\srv\\share", L"a"}));
  EXPECT_EQ(windowsPathSteps(L"//srv/share/../a"), (Steps{L"\\\\srv\\share", L"a"}));
  EXPECT_EQ(windowsPathSteps(L"C:\\"), (Steps{L"C:"}));
}

TEST(WindowsPathContains, FindsTheInputInsideTheOutputHoweverThePathsAreWritten) {
  const struct {
    const wchar_t* outer;
    const wchar_t* inner;
    bool contains;
  } cases[] = {
      {L"C:\\work", L"C:\\work\\in", true},
      {L"C:\\work\\in", L"C:\\work\\in", true},
      {L"c:\\WORK", L"C:\\work\\In", true},  // case
      {L"C:\\work\\", L"C:\\work\\in\\", true},
      {L"C:\\work\\in\\", L"C:\\work\\in", true},  // trailing separators
      {L"C:\\work\\out\\..", L"C:\\work\\in", true},
      {L"C:\\work\\in\\..\\in", L"C:\\work\\in", true},
      {L"C:\\..\\..\\work", L"C:\\work\\in", true},  // nothing above the root
      {L"\\\\?\\C:\\work", L"C:\\work\\in", true},
      {L"C:\\work", L"\\\\?\\c:\\work\\in", true},
      {L"\\\\?\\UNC\\srv\\share\\a", L"\\\\SRV\\Share\\a\\in", true},
      {L"\\\\srv\\share", L"\\\\srv\\share\\a", true},
      {L"\\\\srv\\share\\..", L"\\\\srv\\share\\a", true},  // a share's root stays
      {L"C:\\", L"C:\\work\\in", true},
      // Apart:
      {L"C:\\work\\in", L"C:\\work", false},
      {L"C:\\work\\in", L"C:\\work\\input", false},
      {L"C:\\work\\in-out", L"C:\\work\\in", false},
      {L"D:\\work", L"C:\\work\\in", false},
      {L"\\\\srv\\other", L"\\\\srv\\share\\a", false},
      {L"\\\\srv\\share\\a\\..\\b", L"\\\\srv\\share\\a", false},
      {L"C:\\work\\in\\..\\out", L"C:\\work\\in", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowsPathContains(c.outer, c.inner, sameIgnoringAsciiCase), c.contains)
        << "outer " << testing::PrintToString(std::wstring(c.outer)) << ", inner "
        << testing::PrintToString(std::wstring(c.inner));
  }
}

TEST(WindowsPathContains, ComparesEveryStepWithTheGivenRule) {
  EXPECT_FALSE(windowsPathContains(L"C:\\Work", L"C:\\work\\in", sameExactly));
  EXPECT_FALSE(windowsPathContains(L"c:\\work", L"C:\\work\\in", sameExactly));
  EXPECT_TRUE(windowsPathContains(L"C:\\Work", L"C:\\work\\in", sameIgnoringAsciiCase));
}

}  // namespace
}  // namespace accbridge::platform
