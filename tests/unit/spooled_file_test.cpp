#include "platform/files/spooled_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace accbridge::platform {
namespace {

class SpooledFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Random, as other checkouts' builds may run the same test at once.
    dir_ = std::filesystem::temp_directory_path() /
           ("accbridge-spool-" + std::to_string(std::random_device{}()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path target() const { return dir_ / "out.bin"; }

  void leaveEarlierFile() const { std::ofstream(target(), std::ios::binary) << kEarlier; }

  std::optional<std::string> content() const {
    if (!std::filesystem::exists(target())) return std::nullopt;
    std::ifstream in(target(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Files staged beside the target, by the name the spool gives them.
  std::size_t stagedFiles() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind("~accbridge-", 0) == 0) ++count;
    }
    return count;
  }

  static constexpr const char* kEarlier = "earlier run";
  std::filesystem::path dir_;
};

// Bytes whose order shows in the output: no two neighbouring pieces alike.
std::string pattern(std::size_t size, std::size_t offset) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((offset + i) % 251);
  return bytes;
}

// Writes pieces of the given sizes; returns every byte written, in order.
std::string writePieces(SpooledFile& spool, const std::vector<std::size_t>& sizes) {
  std::string all;
  for (std::size_t size : sizes) {
    const std::string piece = pattern(size, all.size());
    spool.write(piece);
    all += piece;
  }
  return all;
}

struct Spooled {
  const char* what;
  std::size_t limit;
  std::vector<std::size_t> writes;
  bool staged;  // whether the bytes must have left memory before commit
};

const Spooled kSpooled[] = {
    {"one write below the limit", 8, {5}, false},
    {"writes filling the memory exactly", 8, {3, 0, 5}, false},
    {"nothing at all", 8, {}, false},
    {"one write past the limit", 8, {9}, true},
    {"the write that crosses the limit split across it", 8, {5, 5}, true},
    {"many small writes after the crossing", 8, {7, 2, 1, 1, 1, 3, 8, 9, 1}, true},
    {"writes far larger than the memory", 16, {100000, 3, 70000}, true},
};

TEST_F(SpooledFileTest, CommitWritesEveryByteInOrderFromMemoryOrFromTheStagedFile) {
  for (const bool earlier : {true, false}) {
    for (const Spooled& c : kSpooled) {
      SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an earlier file" : ", no file yet"));
      std::filesystem::remove(target());
      if (earlier) leaveEarlierFile();
      OutputTarget output(target());
      // The output, prepared, has its staged file from the start.
      EXPECT_EQ(stagedFiles(), 1U);
      SpooledFile spool(output, c.limit);
      const std::string written = writePieces(spool, c.writes);
      EXPECT_EQ(spool.staged(), c.staged);
      EXPECT_EQ(stagedFiles(), 1U);
      // Until the commit the target keeps what it held.
      EXPECT_EQ(content(), earlier ? std::optional<std::string>(kEarlier) : std::nullopt);
      ASSERT_FALSE(spool.failed());
      spool.commit();
      EXPECT_EQ(content(), written);
      EXPECT_EQ(stagedFiles(), 0U);
    }
  }
}

TEST_F(SpooledFileTest, TextIsWrittenWithCrLfOnEitherSideOfTheLimit) {
  OutputTarget output(target());
  SpooledFile spool(output, 8);
  spool.writeText("one\ntwo\n");  // the LF that crosses the limit at its end
  spool.writeText("\nthree\n\nfour");
  spool.commit();
  EXPECT_EQ(content(), "one\r\ntwo\r\n\r\nthree\r\n\r\nfour");
}

TEST_F(SpooledFileTest, ASpoolNeverCommittedLeavesTheTargetAsItWas) {
  for (const bool earlier : {true, false}) {
    for (const Spooled& c : kSpooled) {
      SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an earlier file" : ", no file yet"));
      std::filesystem::remove(target());
      if (earlier) leaveEarlierFile();
      {
        OutputTarget output(target());
        SpooledFile spool(output, c.limit);
        writePieces(spool, c.writes);
      }
      EXPECT_EQ(content(), earlier ? std::optional<std::string>(kEarlier) : std::nullopt);
      EXPECT_EQ(stagedFiles(), 0U);
    }
  }
}

// An answer's CSV and its response text share one output, of which one is
// committed: whichever of them took the staged file made on preparing, the
// other still gets a place of its own, and the one not committed leaves
// nothing behind.
TEST_F(SpooledFileTest, TwoSpoolsShareOneOutputAndOnlyTheCommittedOneLands) {
  for (const bool firstCommitted : {true, false}) {
    SCOPED_TRACE(firstCommitted ? "the spool that staged first is committed"
                                : "the spool that staged later is committed");
    leaveEarlierFile();
    {
      OutputTarget output(target());
      SpooledFile first(output, 8);
      SpooledFile second(output, 8);
      const std::string firstBytes = writePieces(first, {20});
      const std::string secondBytes = writePieces(second, {3, 30});
      EXPECT_TRUE(first.staged() && second.staged());
      EXPECT_EQ(stagedFiles(), 2U);
      (firstCommitted ? first : second).commit();
      EXPECT_EQ(content(), firstCommitted ? firstBytes : secondBytes);
    }
    EXPECT_EQ(stagedFiles(), 0U);
  }
}

#ifndef _WIN32
// A file size limit for this process, as a full disk or a quota would be:
// the staged file cannot grow past it. SIGXFSZ is ignored meanwhile, so that
// the write fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = SIG_DFL;
};

TEST_F(SpooledFileTest, AFailedWriteFailsTheCommitAndLeavesTheTargetWhole) {
  struct Failing {
    const char* what;
    rlim_t fileSize;
    std::size_t limit;
    std::vector<std::size_t> writes;
    bool failsBeforeCommit;  // failed() tells it before commit is tried
  };
  const Failing cases[] = {
      {"the staged file stops growing midway", 1000, 256, std::vector<std::size_t>(600, 100), true},
      {"the staged file cannot take its first piece", 0, 16384, {10000, 10000}, true},
      {"the bytes in memory cannot be written on commit", 0, 4096, {100, 100}, false},
  };
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.what);
    leaveEarlierFile();
    {
      OutputTarget output(target());
      SpooledFile spool(output, c.limit);
      {
        const FileSizeLimit full(c.fileSize);
        EXPECT_NO_THROW(writePieces(spool, c.writes));
        EXPECT_EQ(spool.failed(), c.failsBeforeCommit);
        EXPECT_THROW(spool.commit(), FileError);
      }
      EXPECT_EQ(content(), std::optional<std::string>(kEarlier));
    }
    EXPECT_EQ(content(), std::optional<std::string>(kEarlier));
    EXPECT_EQ(stagedFiles(), 0U);
  }
}
#endif

}  // namespace
}  // namespace accbridge::platform
