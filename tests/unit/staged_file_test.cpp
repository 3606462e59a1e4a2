// Staged files and the sweep of a folder: a live staged file (this process's
// own, held as its run holds it) survives a sweep; a file of the staged
// name that nobody holds is what a killed run leaves, and goes; anything not
// named as a staged file stays. A staged file placed over a target carries
// its bytes and keeps the target's permissions; one never placed goes.

#include "platform/files/staged_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace accbridge::platform {
namespace {

class StagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Random, as other checkouts' builds may run the same test at once.
    dir_ = std::filesystem::temp_directory_path() /
           ("accbridge-staged-" + std::to_string(std::random_device{}()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void put(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string content(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  std::filesystem::path dir_;
};

TEST_F(StagedFileTest, ASweepRemovesOnlyStagedFilesThatNobodyHolds) {
  const StagedFile live(dir_);
  const std::string liveName = live.path().filename().string();
  const std::string leftover = "~accbridge-00000000deadbeef.part";
  put(leftover, "a killed run's bytes");
  put("~accbridge-notours.part", "another name");
  put("~accbridge-00000000DEADBEEF.part", "upper-case digits: not a name we give");
  put("out.csv", "the output");
  std::filesystem::create_directory(dir_ / "~accbridge-0000000000000001.part");

  removeLeftoverStagedFiles(dir_);

  EXPECT_EQ(names(), (std::set<std::string>{liveName, "~accbridge-notours.part",
                                            "~accbridge-00000000DEADBEEF.part", "out.csv",
                                            "~accbridge-0000000000000001.part"}));
}

TEST_F(StagedFileTest, APlacedFileCarriesItsBytesAndTheTargetsPermissions) {
  put("out.csv", "old");
  std::filesystem::permissions(dir_ / "out.csv", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write |
                                                     std::filesystem::perms::group_read);
  {
    StagedFile staged(dir_);
    staged.write("new ");
    staged.write("content");
    EXPECT_EQ(content("out.csv"), "old");
    staged.replace(dir_ / "out.csv");
  }
  EXPECT_EQ(content("out.csv"), "new content");
  EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::status(dir_ / "out.csv").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
#endif
}

TEST_F(StagedFileTest, AFileNeverPlacedIsRemoved) {
  {
    StagedFile staged(dir_);
    staged.write("bytes nobody wants");
    EXPECT_EQ(names().size(), 1U);
  }
  EXPECT_TRUE(names().empty());
}

TEST_F(StagedFileTest, NamesAreThePrefixSixteenLowerCaseHexDigitsAndTheSuffix) {
  EXPECT_TRUE(isStagedFileName(newStagedFileName()));
  EXPECT_TRUE(isStagedFileName("~accbridge-0123456789abcdef.part"));
  for (const char* other : {"~accbridge-0123456789abcde.part", "~accbridge-0123456789abcdefa.part",
                            "~accbridge-0123456789abcdeg.part", "~accbridge-0123456789abcdef.parts",
                            "accbridge-0123456789abcdef.part", ""}) {
    EXPECT_FALSE(isStagedFileName(other)) << other;
  }
}

}  // namespace
}  // namespace accbridge::platform
