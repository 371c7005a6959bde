/*
 * Exercises the platform layer's POSIX file, signal and codeset behaviour against a real file
 * system. The file tests work on relative names inside a temporary directory that the fixture
 * makes current, and many judge the result by the whole directory's contents, so that a stray
 * temporary file fails them too. What could end the process, or change its limits, signals or
 * descriptors, runs in a forked child, and the parent reads the outcome from the wait status. Such
 * a child sets its limits, ignored signals and handlers first, then calls PrepareProcess, and only
 * then raises the signal or does the write under test.
 */
#include "platform/files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

using d88test::Bytes;

namespace {

/// Tests that run in a fresh directory of their own, as quorlin does.
class PlatformFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the change of directory, because TearDown has to leave dir_ before the
    // fixture's members are destroyed.
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

  // Maps each entry's name to its bytes. As the expectations below show, a directory appears as
  // "<dir>" and a link as "<link>", so a link is not followed.
  std::map<std::string, Bytes> Contents() const { return d88test::DirectoryContents("."); }

  // Runs `body` in a child process in this directory and returns its wait
  // status.
  template <typename Body>
  int InChild(Body body) {
    // The child leaves through _exit, so that it neither returns into the test runner nor runs the
    // exit handlers and flushes the buffers it inherited. The body's return value becomes the exit
    // status, of which the parent sees eight bits.
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    // EXPECT rather than ASSERT: gtest's fatal assertions can only stand in a function that
    // returns void.
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
  }

  d88test::TempDir dir_;
  char previous_[4096] = {};
};

// Old and new contents differ in length and in every byte, so a cut or mixed file equals neither.
const Bytes kOld(10, 'o');
const Bytes kNew(300, 'n');

// The accepted spellings differ in letter case and in the hyphen, but the whole name has to match:
// "UTF-8x" and "UTF" are refused, and nullptr is an allowed argument.
TEST(PlatformCodesetTest, Utf8IsKnownByEveryOneOfItsNames) {
  struct Case {
    const char* codeset;
    bool utf8;
  };
  const Case cases[] = {{"UTF-8", true},   {"utf8", true},       {"UTF8", true},
                        {"Utf-8", true},   {"UTF-16", false},    {"UTF-8x", false},
                        {"UTF", false},    {"", false},          {"ANSI_X3.4-1968", false},
                        {"EUC-JP", false}, {"SHIFT_JIS", false}, {nullptr, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(quorlin::platform::CodesetIsUtf8(c.codeset), c.utf8)
        << (c.codeset != nullptr ? c.codeset : "nullptr");
  }
}

TEST(PlatformCodesetTest, EnvironmentIsReadWithoutChangingTheProcesssLocale) {
  const char* saved = std::getenv("LC_ALL");
  // Copied at once, because setenv may invalidate the string that getenv pointed to.
  const std::string previous = saved != nullptr ? saved : "";
  // With nullptr, setlocale only reports the current setting. The answer is copied because a later
  // call may overwrite it.
  const std::string before = setlocale(LC_CTYPE, nullptr);
  // LC_ALL takes precedence over LC_CTYPE and LANG, so these two settings decide the answer
  // whatever else the environment holds.
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(quorlin::platform::EnvironmentTakesUtf8());
  setenv("LC_ALL", "C", 1);
  EXPECT_FALSE(quorlin::platform::EnvironmentTakesUtf8());
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before);
  // An LC_ALL that was not set is removed again; `previous` alone cannot tell that case from an
  // empty value.
  if (saved != nullptr) {
    setenv("LC_ALL", previous.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// A link is reported as a link whether or not its target exists, so Inspect has to look at the
// name itself and not at what it leads to.
TEST_F(PlatformFilesTest, InspectTellsWhatANameIs) {
  ASSERT_TRUE(d88test::WriteFile("file", kOld));
  ASSERT_EQ(mkdir("dir", 0700), 0);
  ASSERT_EQ(symlink("file", "link"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  struct Case {
    const char* name;
    quorlin::platform::EntryKind kind;
  };
  using Kind = quorlin::platform::EntryKind;
  for (const Case& c : {Case{"absent", Kind::kAbsent}, Case{"file", Kind::kRegularFile},
                        Case{"dir", Kind::kDirectory}, Case{"link", Kind::kLink},
                        Case{"dangling", Kind::kLink}, Case{"fifo", Kind::kOther}}) {
    quorlin::platform::EntryKind kind = Kind::kAbsent;
    quorlin::platform::FileIdentity identity;
    // An absent name is an answer and not an error: the call returns 0 and says kAbsent through
    // `kind`.
    EXPECT_EQ(quorlin::platform::Inspect(c.name, &kind, &identity), 0) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
  quorlin::platform::EntryKind kind;
  quorlin::platform::FileIdentity identity;
  // A path that runs through a regular file is an error, unlike a missing last component.
  EXPECT_EQ(quorlin::platform::Inspect("file/below", &kind, &identity), ENOTDIR);
}

TEST_F(PlatformFilesTest, IdentityIsTheSameByEveryName) {
  ASSERT_TRUE(d88test::WriteFile("file", kOld));
  // "hard" is a second name of the same file, while "other" has equal bytes but is a separate
  // file. Identity therefore cannot rest on name or contents.
  ASSERT_EQ(link("file", "hard"), 0);
  ASSERT_TRUE(d88test::WriteFile("other", kOld));
  quorlin::platform::FileIdentity opened, file, hard, other;
  quorlin::platform::EntryKind kind;
  quorlin::platform::Error error = 0;
  int64_t size = 0;
  // The identity taken from the open file has to agree with the one Inspect finds by name, or an
  // input could not be recognised among the outputs.
  const quorlin::platform::File open =
      quorlin::platform::OpenForReading("file", &opened, &size, &error);
  ASSERT_NE(open, quorlin::platform::kNoFile);
  EXPECT_EQ(size, static_cast<int64_t>(kOld.size()));
  quorlin::platform::Close(open);
  ASSERT_EQ(quorlin::platform::Inspect("file", &kind, &file), 0);
  ASSERT_EQ(quorlin::platform::Inspect("hard", &kind, &hard), 0);
  ASSERT_EQ(quorlin::platform::Inspect("other", &kind, &other), 0);
  EXPECT_TRUE(opened == file);
  EXPECT_TRUE(hard == file);
  EXPECT_FALSE(other == file);
}

TEST_F(PlatformFilesTest, CommittedOutputReplacesTheOldFileWhole) {
  ASSERT_TRUE(d88test::WriteFile("DEMO", kOld));
  quorlin::platform::PendingOutput pending;
  ASSERT_EQ(quorlin::platform::BeginOutput("DEMO", nullptr, &pending), 0);
  // The leading dot hides the temporary file from an ordinary directory listing.
  EXPECT_EQ(pending.temporaryName[0], '.');
  EXPECT_EQ(quorlin::platform::WriteAll(pending.file, kNew.data(), 150), 0);
  // Until the commit, DEMO holds its old bytes.
  EXPECT_EQ(d88test::ReadFile("DEMO"), kOld);
  // Writes continue where the last one stopped: 150 and 150 bytes make up the 300 of kNew.
  EXPECT_EQ(quorlin::platform::WriteAll(pending.file, kNew.data() + 150, 150), 0);
  EXPECT_EQ(quorlin::platform::CommitOutput(&pending, "DEMO"), 0);
  // Comparing the whole directory also shows that the temporary name is gone.
  EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", kNew}}));
}

TEST_F(PlatformFilesTest, AbandonedOutputLeavesNothing) {
  ASSERT_TRUE(d88test::WriteFile("DEMO", kOld));
  quorlin::platform::PendingOutput pending;
  ASSERT_EQ(quorlin::platform::BeginOutput("DEMO", nullptr, &pending), 0);
  // The output is complete when it is abandoned; without a commit, even that must not touch DEMO.
  EXPECT_EQ(quorlin::platform::WriteAll(pending.file, kNew.data(), 300), 0);
  quorlin::platform::AbandonOutput(&pending);
  EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", kOld}}));
}

TEST_F(PlatformFilesTest, FailedCommitRemovesTheTemporaryFile) {
  // A directory under the final name makes the commit fail, since a file cannot be renamed over a
  // directory. BeginOutput still succeeds, because it only creates the temporary file.
  ASSERT_EQ(mkdir("DEMO", 0700), 0);
  quorlin::platform::PendingOutput pending;
  ASSERT_EQ(quorlin::platform::BeginOutput("DEMO", nullptr, &pending), 0);
  EXPECT_EQ(quorlin::platform::CommitOutput(&pending, "DEMO"), EISDIR);
  EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", {'<', 'd', 'i', 'r', '>'}}}));
}

TEST_F(PlatformFilesTest, TemporaryFileIsNeverCreatedThroughALink) {
  // Whatever waits under the first temporary name is passed over.
  const std::string first = ".DEMO.quorlin-" + std::to_string(getpid()) + "-0";
  // The link dangles, so an open that followed it would create "target"; its absence is checked
  // below.
  ASSERT_EQ(symlink("target", first.c_str()), 0);
  quorlin::platform::PendingOutput pending;
  ASSERT_EQ(quorlin::platform::BeginOutput("DEMO", nullptr, &pending), 0);
  EXPECT_NE(first, pending.temporaryName);
  EXPECT_EQ(quorlin::platform::CommitOutput(&pending, "DEMO"), 0);
  EXPECT_NE(access("target", F_OK), 0);
  EXPECT_EQ(Contents(),
            (std::map<std::string, Bytes>{{"DEMO", {}}, {first, {'<', 'l', 'i', 'n', 'k', '>'}}}));
}

TEST_F(PlatformFilesTest, ReplacementKeepsTheOldFilesPermissionsAndOwner) {
  // Root may give the file to another user; anyone else keeps it theirs.
  const bool root = geteuid() == 0;
  // The mask would turn 0666 into 0644 if the mode were left to file creation, so the 0666 round
  // shows that permissions are set explicitly.
  const mode_t mask = umask(022);
  for (mode_t mode : {0600, 0640, 0604, 0666, 0700}) {
    ASSERT_TRUE(d88test::WriteFile("DEMO", kOld));
    ASSERT_EQ(chmod("DEMO", mode), 0);
    // Only root can give a file away. For other users the owner check confirms that the file stays
    // theirs, and the group is not checked.
    if (root) {
      ASSERT_EQ(chown("DEMO", 65534, 65534), 0);
    }
    quorlin::platform::EntryKind kind;
    quorlin::platform::FileIdentity identity;
    quorlin::platform::FileOwnership ownership;
    // Recorded while the old file is still in place; BeginOutput then applies it to the
    // replacement.
    ASSERT_EQ(quorlin::platform::Inspect("DEMO", &kind, &identity, &ownership), 0);
    EXPECT_EQ(ownership.permissions, static_cast<uint32_t>(mode));
    quorlin::platform::PendingOutput pending;
    ASSERT_EQ(quorlin::platform::BeginOutput("DEMO", &ownership, &pending), 0);
    ASSERT_EQ(quorlin::platform::WriteAll(pending.file, kNew.data(), 300), 0);
    ASSERT_EQ(quorlin::platform::CommitOutput(&pending, "DEMO"), 0);
    struct stat status;
    ASSERT_EQ(stat("DEMO", &status), 0);
    // 07777 keeps the permission bits together with set-user-ID, set-group-ID and sticky, and
    // drops the file type.
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(status.st_uid, root ? 65534u : geteuid());
    if (root) {
      EXPECT_EQ(status.st_gid, 65534u);
    }
    EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", kNew}}));
  }
  // A new file gets what any new file gets.
  ASSERT_EQ(unlink("DEMO"), 0);
  quorlin::platform::PendingOutput pending;
  ASSERT_EQ(quorlin::platform::BeginOutput("DEMO", nullptr, &pending), 0);
  ASSERT_EQ(quorlin::platform::CommitOutput(&pending, "DEMO"), 0);
  // The mask belongs to the whole process. It is restored only after the last file has been
  // created under 022, which gives 0666 & ~022 = 0644.
  umask(mask);
  struct stat status;
  ASSERT_EQ(stat("DEMO", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(PlatformFilesTest, OutputsGoToTheDirectoryHeldOpen) {
  ASSERT_EQ(mkdir("out", 0700), 0);
  ASSERT_EQ(quorlin::platform::SetOutputDirectory("out"), 0);
  // Renamed while in use: the outputs follow the directory, not its name.
  ASSERT_EQ(rename("out", "moved"), 0);
  quorlin::platform::PendingOutput pending;
  ASSERT_EQ(quorlin::platform::BeginOutput("DEMO", nullptr, &pending), 0);
  ASSERT_EQ(quorlin::platform::WriteAll(pending.file, kNew.data(), 300), 0);
  ASSERT_EQ(quorlin::platform::CommitOutput(&pending, "DEMO"), 0);
  quorlin::platform::EntryKind kind = quorlin::platform::EntryKind::kAbsent;
  quorlin::platform::FileIdentity identity;
  int64_t size = 0;
  // Inspect also looks in the directory held open: the current directory has no DEMO, as the
  // access check below confirms.
  EXPECT_EQ(quorlin::platform::Inspect("DEMO", &kind, &identity, nullptr, &size), 0);
  EXPECT_EQ(kind, quorlin::platform::EntryKind::kRegularFile);
  EXPECT_EQ(size, 300);
  // nullptr sends the outputs back to the current directory. The setting is process-wide and would
  // otherwise reach into later tests.
  ASSERT_EQ(quorlin::platform::SetOutputDirectory(nullptr), 0);
  EXPECT_EQ(d88test::ReadFile("moved/DEMO"), kNew);
  EXPECT_NE(access("DEMO", F_OK), 0);

  // What cannot be a directory is refused at once, and the one before kept.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, so this also shows that the refusal
  // comes without waiting.
  EXPECT_EQ(quorlin::platform::SetOutputDirectory("fifo"), ENOTDIR);
  EXPECT_EQ(quorlin::platform::SetOutputDirectory("missing"), ENOENT);
  ASSERT_EQ(quorlin::platform::BeginOutput("VOICE", nullptr, &pending), 0);
  ASSERT_EQ(quorlin::platform::CommitOutput(&pending, "VOICE"), 0);
  EXPECT_EQ(access("VOICE", F_OK), 0);
}

TEST_F(PlatformFilesTest, ExistingFileIsReadWithoutFollowingOrWaiting) {
  ASSERT_TRUE(d88test::WriteFile("DEMO", kNew));
  uint8_t bytes[400];
  // Starts at -1, a value no successful read gives, so that a count left unset would be noticed.
  int32_t got = -1;
  EXPECT_EQ(quorlin::platform::ReadExisting("DEMO", bytes, 100, &got), 0);
  // The buffer bounds the read: 100 of the 300 bytes arrive, and that is no error.
  EXPECT_EQ(got, 100);
  EXPECT_EQ(quorlin::platform::ReadExisting("DEMO", bytes, 400, &got), 0);
  EXPECT_EQ(Bytes(bytes, bytes + got), kNew);
  ASSERT_EQ(symlink("DEMO", "link"), 0);
  // The count is reset on failure as well: it was 300 after the read before, and has to be 0 here.
  EXPECT_EQ(quorlin::platform::ReadExisting("link", bytes, 400, &got), ELOOP);
  EXPECT_EQ(got, 0);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  // Nobody has the FIFO open for writing, so an open that waits would hang here instead of
  // failing.
  EXPECT_EQ(quorlin::platform::ReadExisting("fifo", bytes, 400, &got), EINVAL);
  EXPECT_EQ(quorlin::platform::ReadExisting("missing", bytes, 400, &got), ENOENT);
}

TEST_F(PlatformFilesTest, SignalRemovesThePendingFileInTheOutputDirectory) {
  ASSERT_EQ(mkdir("out", 0700), 0);
  const int status = InChild([] {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    quorlin::platform::PrepareProcess();
    if (quorlin::platform::SetOutputDirectory("out") != 0) return 1;
    quorlin::platform::PendingOutput pending;
    if (quorlin::platform::BeginOutput("DEMO", nullptr, &pending) != 0) return 1;
    // Elsewhere by then: the clean-up goes through the directory held open.
    if (chdir("/") != 0) return 1;
    // The return after this is reached only if the signal did not end the child; the exit it
    // causes then fails the WIFSIGNALED check.
    raise(SIGTERM);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"out", {'<', 'd', 'i', 'r', '>'}}}));
  // "out" started empty, so anything found in it would be the temporary file left behind.
  EXPECT_TRUE(d88test::DirectoryContents("out").empty());
}

// The sanitizers keep their own handlers of the fault signals.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// Clang reports its sanitizers through __has_feature, GCC through the macro tested first. The call
// has an #if of its own because a preprocessor without __has_feature could not parse it.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The signals that end a process and remove the pending temporary file:
// one of each kind, the first and last real-time signal among them. Under
// the sanitizers, the faults are theirs.
std::vector<int> EndingSignals() {
  // Built at run time because SIGRTMIN and SIGRTMAX need not be constants; in glibc they are
  // function calls.
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,  SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,  SIGABRT, SIGIO,
                              SIGPWR,  SIGSYS,    SIGTRAP, SIGRTMIN, SIGRTMAX};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  if (!kSanitized) {
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signals.push_back(fault);
  }
  return signals;
}
const std::vector<int> kEndingSignals = EndingSignals();

TEST_F(PlatformFilesTest, EndingSignalRemovesThePendingFileAndEndsTheProcess) {
  for (int signal : kEndingSignals) {
    ASSERT_TRUE(d88test::WriteFile("DEMO", kOld));
    const int status = InChild([signal] {
      // No core file of the test's child: only how it ended matters.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      quorlin::platform::PrepareProcess();
      quorlin::platform::PendingOutput pending;
      if (quorlin::platform::BeginOutput("DEMO", nullptr, &pending) != 0) return 1;
      if (quorlin::platform::WriteAll(pending.file, kNew.data(), 300) != 0) return 1;
      // raise returns only after the signal has been delivered to this thread, so no waiting is
      // needed.
      raise(signal);
      return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal);
    // The parent has to see the signal itself and not an ordinary exit, since shells tell an
    // interrupted program from a failed one by it.
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Contents(), (std::map<std::string, Bytes>{{"DEMO", kOld}})) << strsignal(signal);
  }
}

TEST_F(PlatformFilesTest, SignalNeverRemovesAFileThisProcessDidNotCreate) {
  // Another program's files hold every temporary name this process could
  // take, so that every create fails, while a signal may arrive at any
  // moment: none of those files may go.
  for (int round = 0; round < 20; ++round) {
    // Through this pipe the child says that its files are in place and PrepareProcess is done; the
    // parent's delay starts only then.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      // Attempts 0 to 100 give 101 names, the count checked below. The child makes the files
      // itself because its own process number is part of each name.
      for (unsigned attempt = 0; attempt <= 100; ++attempt) {
        const std::string name =
            ".DEMO.quorlin-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        if (!d88test::WriteFile(name, kOld)) _exit(3);
      }
      quorlin::platform::PrepareProcess();
      if (write(ready[1], "r", 1) != 1) _exit(3);
      // Only the signal ends this loop. Exit code 3 stands for a failed set-up, and 4 for a
      // BeginOutput that gave something other than EEXIST.
      for (;;) {
        quorlin::platform::PendingOutput pending;
        if (quorlin::platform::BeginOutput("DEMO", nullptr, &pending) != EEXIST) _exit(4);
      }
    }
    // With the parent's copy of the write end closed, the read below returns 0 instead of waiting
    // for ever if the child dies early.
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // The delay grows from 200 microseconds in round 0 to 200 + 19 * 150 = 3050 in round 19, so
    // that the signal meets the loop at different points.
    usleep(static_cast<useconds_t>(200 + round * 150));
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const auto contents = Contents();
    EXPECT_EQ(contents.size(), 101u) << "round " << round;
    for (const auto& [name, bytes] : contents) EXPECT_EQ(bytes, kOld) << name;
    // The next child has another process number, so leftovers would add to its 101 files.
    for (const auto& [name, bytes] : contents) unlink(name.c_str());
  }
}

TEST_F(PlatformFilesTest, SignalTheCallerIgnoresStaysIgnored) {
  for (int ending : kEndingSignals) {
    const int status = InChild([ending] {
      // raise sends even the fault signals as ordinary ones, so SIGSEGV can be ignored here; a
      // genuine fault could not be.
      signal(ending, SIG_IGN);
      quorlin::platform::PrepareProcess();
      raise(ending);
      return 7;
    });
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(ending);
    EXPECT_EQ(WEXITSTATUS(status), 7);
  }
}

// Written by the handler, for which volatile sig_atomic_t is the portable type. Each child sets
// its own copy after the fork, so every case starts from 0.
volatile sig_atomic_t handled = 0;

TEST_F(PlatformFilesTest, SignalTheCallerHandlesKeepsItsHandler) {
  // As a host that runs a program in process, such as a fuzzer's timer.
  for (int ending : kEndingSignals) {
    const int status = InChild([ending] {
      signal(ending, [](int) { handled = 1; });
      quorlin::platform::PrepareProcess();
      raise(ending);
      // 7 needs both: the process outlived the signal, and the caller's own handler ran.
      return handled ? 7 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(ending);
    EXPECT_EQ(WEXITSTATUS(status), 7);
  }
}

TEST_F(PlatformFilesTest, BrokenPipeIsAWriteErrorOnlyWhenAskedFor) {
  for (const bool ignore : {false, true}) {
    const int status = InChild([ignore] {
      int ends[2];
      if (pipe(ends) != 0) return 1;
      // With no reader left, a write raises SIGPIPE; it returns EPIPE only if that signal does not
      // end the process.
      close(ends[0]);
      quorlin::platform::PrepareProcess();
      if (ignore) quorlin::platform::IgnoreBrokenPipe();
      return write(ends[1], "x", 1) == -1 && errno == EPIPE ? 0 : 2;
    });
    if (ignore) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      // Unless asked otherwise, the default stays, as a program in a shell pipeline is expected to
      // behave.
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    }
  }
}

TEST_F(PlatformFilesTest, FileSizeLimitIsAWriteError) {
  const int status = InChild([] {
    // The file may grow to 100 bytes, so a write of 300 gets part of the way and then fails. The
    // kernel also sends SIGXFSZ at that point, whose default ends the process; the child has to
    // survive it to see EFBIG.
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    quorlin::platform::PrepareProcess();
    quorlin::platform::PendingOutput pending;
    if (quorlin::platform::BeginOutput("DEMO", nullptr, &pending) != 0) return 1;
    const quorlin::platform::Error error =
        quorlin::platform::WriteAll(pending.file, kNew.data(), 300);
    // Needed after a failed write too: it removes the partial file, which the empty directory at
    // the end confirms.
    quorlin::platform::AbandonOutput(&pending);
    return error == EFBIG ? 0 : 2;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Contents().empty());
}

TEST_F(PlatformFilesTest, ClosedStandardOutputIsTakenByAPlaceholder) {
  const int status = InChild([] {
    // An open takes the lowest free descriptor. Without a placeholder, the temporary file would
    // become descriptor 1, and text printed to standard output would land in it.
    close(1);
    if (quorlin::platform::PrepareProcess()) return 1;  // says that it was closed
    quorlin::platform::PendingOutput pending;
    if (quorlin::platform::BeginOutput("DEMO", nullptr, &pending) != 0) return 1;
    return pending.file == 1 ? 2 : 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
