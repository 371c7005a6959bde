#include "platform/files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/d88_builder.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

using d88test::Bytes;

namespace {

/// Tests that run in a fresh directory of their own, as quorlin does.
class PlatformFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

  std::map<std::string, Bytes> Contents() const { return d88test::DirectoryContents("."); }

  // Runs `body` in a child process in this directory and returns its wait
  // status.
  template <typename Body>
  int InChild(Body body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
  }

  d88test::TempDir dir_;
  char previous_[4096] = {};
};

const Bytes kOld(10, 'o');
const Bytes kNew(300, 'n');

TEST_F(PlatformFilesTest, InspectTellsWhatANameIs) {
  ASSERT_TRUE(d88test::WriteFile("file", kOld));
  ASSERT_EQ(mkdir("dir", 0700), 0);
  ASSERT_EQ(symlink("file", "link"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  struct Case {
    const char* name;
    platform::EntryKind kind;
  };
  using Kind = platform::EntryKind;
  for (const Case& c : {Case{"absent", Kind::kAbsent}, Case{"file", Kind::kRegularFile},
                        Case{"dir", Kind::kDirectory}, Case{"link", Kind::kLink},
                        Case{"dangling", Kind::kLink}, Case{"fifo", Kind::kOther}}) {
    platform::EntryKind kind = Kind::kAbsent;
    platform::FileIdentity identity;
    EXPECT_EQ(platform::Inspect(c.name, &kind, &identity), 0) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
  platform::EntryKind kind;
  platform::FileIdentity identity;
  EXPECT_EQ(platform::Inspect("file/below", &kind, &identity), ENOTDIR);
}

TEST_F(PlatformFilesTest, IdentityIsTheSameByEveryName) {
  ASSERT_TRUE(d88test::WriteFile("file", kOld));
  ASSERT_EQ(link("file", "hard"), 0);
  ASSERT_TRUE(d88test::WriteFile("other", kOld));
  platform::FileIdentity opened, file, hard, other;
  platform::EntryKind kind;
  platform::Error error = 0;
  int64_t size = 0;
  const platform::File open = platform::OpenForReading("file", &opened, &size, &error);
  ASSERT_NE(open, platform::kNoFile);
  EXPECT_EQ(size, static_cast<int64_t>(kOld.size()));
  platform::Close(open);
  ASSERT_EQ(platform::Inspect("file", &kind, &file), 0);
  ASSERT_EQ(platform::Inspect("hard", &kind, &hard), 0);
  ASSERT_EQ(platform::Inspect("other", &kind, &other), 0);
  EXPECT_TRUE(opened == file);
  EXPECT_TRUE(hard == file);
  EXPECT_FALSE(other == file);
}

TEST_F(PlatformFilesTest, CommittedOutputReplacesTheOldFileWhole) {
  ASSERT_TRUE(d88test::WriteFile("DEMO", kOld));
  platform::PendingOutput pending;
  ASSERT_EQ(platform::BeginOutput("DEMO", &pending), 0);
  EXPECT_EQ(pending.temporaryName[0], '.');
  EXPECT_EQ(platform::WriteAll(pending.file, kNew.data(), 150), 0);
  // Until the commit, DEMO holds its old bytes.
  EXPECT_EQ(d88test::ReadFile("DEMO"), kOld);
  EXPECT_EQ(platform::WriteAll(pending.file, kNew.data() + 150, 150), 0);
  EXPECT_EQ(platform::CommitOutput(&pending, "DEMO"), 0);
  EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", kNew}}));
}

TEST_F(PlatformFilesTest, AbandonedOutputLeavesNothing) {
  ASSERT_TRUE(d88test::WriteFile("DEMO", kOld));
  platform::PendingOutput pending;
  ASSERT_EQ(platform::BeginOutput("DEMO", &pending), 0);
  EXPECT_EQ(platform::WriteAll(pending.file, kNew.data(), 300), 0);
  platform::AbandonOutput(&pending);
  EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", kOld}}));
}

TEST_F(PlatformFilesTest, FailedCommitRemovesTheTemporaryFile) {
  ASSERT_EQ(mkdir("DEMO", 0700), 0);
  platform::PendingOutput pending;
  ASSERT_EQ(platform::BeginOutput("DEMO", &pending), 0);
  EXPECT_EQ(platform::CommitOutput(&pending, "DEMO"), EISDIR);
  EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", {'<', 'd', 'i', 'r', '>'}}}));
}

TEST_F(PlatformFilesTest, TemporaryFileIsNeverCreatedThroughALink) {
  // Whatever waits under the first temporary name is passed over.
  const std::string first = ".DEMO.quorlin-" + std::to_string(getpid()) + "-0";
  ASSERT_EQ(symlink("target", first.c_str()), 0);
  platform::PendingOutput pending;
  ASSERT_EQ(platform::BeginOutput("DEMO", &pending), 0);
  EXPECT_NE(first, pending.temporaryName);
  EXPECT_EQ(platform::CommitOutput(&pending, "DEMO"), 0);
  EXPECT_NE(access("target", F_OK), 0);
  EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", {}},
                                                      {first, {'<', 'l', 'i', 'n', 'k', '>'}}}));
}

TEST_F(PlatformFilesTest, RewriteInPlaceWritesOnlyTheFileExpected) {
  ASSERT_TRUE(d88test::WriteFile("DEMO", Bytes(1000, 'o')));
  ASSERT_TRUE(d88test::WriteFile("other", kOld));
  ASSERT_EQ(symlink("other", "link"), 0);
  platform::EntryKind kind;
  platform::FileIdentity demo, other;
  ASSERT_EQ(platform::Inspect("DEMO", &kind, &demo), 0);
  ASSERT_EQ(platform::Inspect("other", &kind, &other), 0);

  EXPECT_EQ(platform::RewriteInPlace("DEMO", other, kNew.data(), 300), EAGAIN);
  EXPECT_EQ(d88test::ReadFile("DEMO"), Bytes(1000, 'o'));
  EXPECT_EQ(platform::RewriteInPlace("link", other, kNew.data(), 300), ELOOP);
  EXPECT_EQ(d88test::ReadFile("other"), kOld);
  EXPECT_EQ(platform::RewriteInPlace("DEMO", demo, kNew.data(), 300), 0);
  EXPECT_EQ(d88test::ReadFile("DEMO"), kNew);
}

TEST_F(PlatformFilesTest, InterruptingSignalRemovesThePendingFileAndEndsTheProcess) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ASSERT_TRUE(d88test::WriteFile("DEMO", kOld));
    const int status = InChild([signal] {
      platform::PrepareProcess();
      platform::PendingOutput pending;
      if (platform::BeginOutput("DEMO", &pending) != 0) return 1;
      if (platform::WriteAll(pending.file, kNew.data(), 300) != 0) return 1;
      raise(signal);
      return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", kOld}})) << signal;
  }
}

TEST_F(PlatformFilesTest, SignalTheCallerIgnoresStaysIgnored) {
  const int status = InChild([] {
    signal(SIGHUP, SIG_IGN);
    platform::PrepareProcess();
    raise(SIGHUP);
    return 7;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(PlatformFilesTest, FileSizeLimitIsAWriteError) {
  const int status = InChild([] {
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    platform::PrepareProcess();
    platform::PendingOutput pending;
    if (platform::BeginOutput("DEMO", &pending) != 0) return 1;
    const platform::Error error = platform::WriteAll(pending.file, kNew.data(), 300);
    platform::AbandonOutput(&pending);
    return error == EFBIG ? 0 : 2;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Contents().empty());
}

TEST_F(PlatformFilesTest, ClosedStandardOutputIsTakenByAPlaceholder) {
  const int status = InChild([] {
    close(1);
    if (platform::PrepareProcess()) return 1;  // says that it was closed
    platform::PendingOutput pending;
    if (platform::BeginOutput("DEMO", &pending) != 0) return 1;
    return pending.file == 1 ? 2 : 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
