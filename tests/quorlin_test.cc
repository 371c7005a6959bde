// quorlin end to end: the built program run in a fresh directory.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

using d88test::AllProgressLines;
using d88test::Bytes;
using d88test::CompleteOutputs;
using d88test::ImageBuilder;
using d88test::PatternData;

namespace {

// The programs under test: the ones built here, or the Windows ones under
// their launcher.
[[maybe_unused]] const bool kTargetSet =
    d88test::SetTarget({QUORLIN_LAUNCHER, QUORLIN_TARGET_WINDOWS != 0});

using d88test::SystemReason;

// The short usage that goes to standard error, with exit status 1, when no file or several are
// named. The text of --help is a different one: it goes to standard output and starts "Usage:
// quorlin [OPTIONS] IMAGE.d88".
const char kUsage[] = "Usage: quorlin [d88file]\nTry 'quorlin --help' for more information.\n";
// First of the two lines an open failure prints, as bytes for locales that are not UTF-8;
// OpenFailureLineFollowsTheLocalesCharacterSet holds the UTF-8 form. The last two bytes, 2E 0A,
// are a full stop and the newline, so the second line can be appended directly.
const char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";

// Runs the built program with one temporary directory for what it reads and another as its working
// directory. Keeping them apart lets a test compare the whole working directory with an expected
// map: the image, or a copy of the program, never shows up there as an unexpected file.
class QuorlinTest : public ::testing::Test {
 protected:
  // Runs quorlin in the working directory with `args`.
  d88test::ProgramResult Run(const std::vector<std::string>& args) {
    // The program is given by its own path while work_ is the current directory, so a relative
    // image name in `args`, such as "MUS21", is looked up among the outputs.
    return d88test::RunProgram(QUORLIN_BINARY, args, work_.path());
  }

  // Runs quorlin on a file holding `bytes`.
  d88test::ProgramResult RunOn(const Bytes& bytes) {
    // The name is the same for each call, so a second RunOn in one test replaces the first image.
    // Tests that expect the path in a message rebuild it with input_.File("image.d88").
    const std::string path = input_.File("image.d88");
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not compile
    // in a function that returns a result. UnprivilegedCopy uses EXPECT for the same reason.
    EXPECT_TRUE(d88test::WriteFile(path, bytes));
    return Run({path});
  }

  // What the working directory holds now, by name. An entry that is no regular file is there too,
  // with one of the markers kLink, kDirectory and kOther in place of its bytes, so comparing the
  // map also shows a link or a directory that was replaced.
  std::map<std::string, Bytes> Outputs() const { return d88test::DirectoryContents(work_.path()); }

  // A copy of quorlin that user 65534 may run: it may not reach the build
  // tree. The input directory and `image` become readable to it too.
  std::string UnprivilegedCopy(const std::string& image) {
    // Others need search permission on the directory itself, or the modes of the files inside it
    // would not matter.
    EXPECT_EQ(chmod(input_.path().c_str(), 0755), 0);
    EXPECT_EQ(chmod(image.c_str(), 0644), 0);
    const std::string program = input_.File("quorlin");
    // The copy goes to the input directory so that it does not appear in Outputs(). Only the bytes
    // are copied, hence the chmod that makes it executable.
    EXPECT_TRUE(d88test::WriteFile(program, d88test::ReadFile(QUORLIN_BINARY)));
    EXPECT_EQ(chmod(program.c_str(), 0755), 0);
    return program;
  }

  // What a run reads or must not touch: images, copies of the program, and the targets of links
  // placed in work_.
  d88test::TempDir input_;
  // The current directory of each run, where the outputs land unless -C names another. Tests also
  // put earlier outputs, links and special files here before a run.
  d88test::TempDir work_;
};

// The outputs of a complete image with `names` left as `kept` says.
std::map<std::string, Bytes> CompleteExcept(const std::map<std::string, Bytes>& kept) {
  // Names in `kept` replace an entry or add one, but none can be taken out this way. A test that
  // expects an output to be absent erases it from CompleteOutputs() itself, as
  // FileSizeLimitFailsTheLargeOutputsOnly does.
  auto outputs = CompleteOutputs();
  for (const auto& [name, bytes] : kept) outputs[name] = bytes;
  return outputs;
}

// One whole line of standard error, newline included, so the lines of several failed outputs can
// be joined in the order the outputs are cut.
std::string CannotWrite(const std::string& name, const std::string& reason) {
  return "quorlin: cannot write " + name + ": " + reason + "\n";
}

// Stand in an Outputs() map for a symbolic link, a directory and any other special file. A link is
// not followed: a link to a 50-byte file compares equal to kLink, not to those 50 bytes.
const Bytes kLink{'<', 'l', 'i', 'n', 'k', '>'};
const Bytes kDirectory{'<', 'd', 'i', 'r', '>'};
const Bytes kOther{'<', 'o', 't', 'h', 'e', 'r', '>'};

// The names "a" and "b" do not exist, yet no open failure is expected: the number of files is
// judged before one is opened.
TEST_F(QuorlinTest, WrongArgumentCountGivesUsage) {
  // None: the usage line alone; several: why, first.
  const std::string several =
      "quorlin: several files given; to merge dumps of one disk, add --merge\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The first case passes no argument at all. Two and three names must give the same text, so the
  // message does not depend on how many were given.
  for (const Case& c : std::vector<Case>{
           {{}, kUsage}, {{"a", "b"}, several + kUsage}, {{"a", "b", "c"}, several + kUsage}}) {
    const auto result = Run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  // No run of the loop may have created a file, so one look after the last is enough.
  EXPECT_TRUE(Outputs().empty());
}

// The help text is checked by its first line and one heading only, so its wording can change
// freely; the version line is compared whole.
TEST_F(QuorlinTest, HelpAndVersionWriteNothingButTheText) {
  for (const char* option : {"--help", "-h"}) {
    const auto result = Run({option});
    EXPECT_EQ(result.status, 0) << option;
    // rfind with position 0 can match only at the start, which makes this a "starts with" test.
    EXPECT_EQ(result.out.rfind("Usage: quorlin [OPTIONS] IMAGE.d88\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(result.err, "") << option;
  }
  const auto version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The pieces are joined by the compiler, so QUORLIN_VERSION has to be a string literal.
  EXPECT_EQ(version.out, "quorlin " QUORLIN_VERSION "\n");
  // Of two, the first asked for.
  EXPECT_EQ(Run({"--version", "--help"}).out, version.out);
  EXPECT_EQ(Run({"--help", "--version"}).out.rfind("Usage: quorlin [OPTIONS] IMAGE.d88\n", 0), 0u);
  EXPECT_TRUE(Outputs().empty());
}

// Each case expects the same three things: status 1, nothing on standard output, and exactly two
// lines on standard error, kOpenFailure and then the path with the reason.
TEST_F(QuorlinTest, ImageThatCannotBeOpenedWritesNothingAndSaysWhy) {
  struct Case {
    std::string path;
    std::string shown;  // the path as the message shows it
    std::string reason;
  };
  const std::string dir = input_.path();
  // In the third name ESC, newline and DEL become the visible texts \x1B, \x0A and \x7F, while the
  // "[2J" between them stays. Without that, the newline would break the message into two lines and
  // the terminal would obey the rest.
  std::vector<Case> cases = {
      Case{dir + "/missing.d88", dir + "/missing.d88", SystemReason("No such file or directory")},
      Case{dir, dir, SystemReason("Is a directory")},
      // Control bytes are escaped.
      Case{dir + "/\x1B[2J\n\x7F.d88", dir + "/\\x1B[2J\\x0A\\x7F.d88",
           SystemReason("No such file or directory")},
  };
  if (!d88test::CurrentTarget().windows) {
    // Shift_JIS bytes are kept but for lead bytes in the C1 range; the C1
    // controls are escaped, as bytes or as UTF-8; other UTF-8 is kept.
    // (Windows names are UTF-16: no such bytes.)
    cases.push_back(
        {dir + "/\x83\x74\xB1.d88", dir + "/\\x83\x74\xB1.d88", "No such file or directory"});
    // The literal is cut after \x9B because a hex escape takes all the hex digits that follow:
    // "\x9B2" would be read as one number. The byte 9B alone is the 8-bit form of "ESC [".
    cases.push_back({dir + "/\x9B"
                           "2J.d88",
                     dir + "/\\x9B"
                           "2J.d88",
                     "No such file or directory"});
    // C2 9B is the UTF-8 encoding of U+009B, the same control as in the case above. Both of its
    // bytes are escaped, so being valid UTF-8 does not let a control through.
    cases.push_back({dir + "/\xC2\x9B"
                           "2J.d88",
                     dir + "/\\xC2\\x9B"
                           "2J.d88",
                     "No such file or directory"});
    // The middle byte 82 lies between 80 and 9F, where a lone byte is escaped. It is kept here
    // since the three bytes together are one printable UTF-8 character.
    cases.push_back(
        {dir + "/\xE3\x82\xA2.d88", dir + "/\xE3\x82\xA2.d88", "No such file or directory"});
    // Nothing that cannot be read at any offset, said as what it is, and
    // no waiting for a FIFO's writer.
    ASSERT_EQ(mkfifo(input_.File("fifo").c_str(), 0600), 0);
    // A socket file cannot be opened as a file, and the system's own reason would not tell why;
    // the message has to name the kind of file instead.
    ASSERT_TRUE(d88test::MakeSocket(input_.File("socket")));
    cases.push_back({dir + "/fifo", dir + "/fifo", "not a regular file (a FIFO)"});
    cases.push_back({dir + "/socket", dir + "/socket", "not a regular file (a socket)"});
    cases.push_back({"/dev/null", "/dev/null", "not a regular file (a character device)"});
    // This device gives bytes without end, so it has to be refused by its type and not after an
    // attempt to read it whole.
    cases.push_back({"/dev/urandom", "/dev/urandom", "not a regular file (a character device)"});
  } else {
    // The Windows name of the null device, which exists in every directory and so needs no path
    // before it.
    cases.push_back({"NUL", "NUL", "not a regular file (a character device)"});
  }
  for (const Case& c : cases) {
    const auto result = Run({c.path});
    // Checked first, as opening a FIFO that has no writer normally blocks: a run that hangs there
    // should be reported as such and not as a wrong status.
    EXPECT_FALSE(result.timedOut) << c.shown;
    EXPECT_EQ(result.status, 1) << c.shown;
    EXPECT_EQ(result.out, "") << c.shown;
    EXPECT_TRUE(d88test::MessagesMatch(
        result.err,
        std::string(kOpenFailure) + "quorlin: cannot open " + c.shown + ": " + c.reason + "\n"))
        << result.err;
  }
  EXPECT_TRUE(Outputs().empty());
}

// The path goes through twice: once as an image that is read, once with ".missing" added, where
// the message must show the same UTF-8 bytes unescaped.
TEST_F(QuorlinTest, NamesInAnyLanguageAndWithSpaces) {
  // "日本語 の ディスク.d88" in UTF-8, in a directory with a space.
  const std::string dir = input_.File("disk images");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string image = dir +
                            "/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x81\xAE "
                            "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88";
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  const auto result = Run({image});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(Outputs(), CompleteOutputs());
  // Adding a suffix gives a name that does not exist in a directory that does, so the reason is
  // the missing file. The outputs of the first run are already compared by then.
  const auto missing = Run({image + ".missing"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(d88test::MessagesMatch(
      missing.err, std::string(kOpenFailure) + "quorlin: cannot open " + image +
                       ".missing: " + SystemReason("No such file or directory") + "\n"))
      << missing.err;
}

// Only the first line changes with the locale; the line that starts with "quorlin:" is the same in
// all cases.
TEST_F(QuorlinTest, OpenFailureLineFollowsTheLocalesCharacterSet) {
  // "ファイルをオープンできません." in UTF-8.
  const std::string utf8 =
      "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA"
      "\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B"
      "\xE3\x82\x93\x2E\x0A";
  // The Windows programs are expected to print the kOpenFailure bytes whatever these variables
  // say.
  const bool windows = d88test::CurrentTarget().windows;
  struct Case {
    std::vector<std::string> environment;
    std::string firstLine;
  };
  // The variables are tried in the order of POSIX: LC_ALL, LC_CTYPE, LANG. In the fourth case
  // LC_CTYPE=C.UTF-8 therefore wins over LANG=C, and in the fifth two empty values lead on to
  // LANG.
  const Case cases[] = {
      {{"LC_ALL=C"}, kOpenFailure},
      {{"LC_ALL=POSIX"}, kOpenFailure},
      {{"LC_ALL=C.UTF-8"}, windows ? kOpenFailure : utf8},
      // An empty LC_ALL is unset: LC_CTYPE, then LANG, decide.
      {{"LC_ALL=", "LC_CTYPE=C.UTF-8", "LANG=C"}, windows ? kOpenFailure : utf8},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"}, windows ? kOpenFailure : utf8},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=C"}, kOpenFailure},
  };
  for (const Case& c : cases) {
    d88test::RunOptions options;
    options.environment = c.environment;
    // The name is relative and the working directory is empty, so each run fails to open it in the
    // same way and only the environment differs.
    const auto result = d88test::RunProgram(QUORLIN_BINARY, {"missing.d88"}, work_.path(), options);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(
        d88test::MessagesMatch(result.err, c.firstLine + "quorlin: cannot open missing.d88: " +
                                               SystemReason("No such file or directory") + "\n"))
        << c.environment.front() << ": " << result.err;
  }
}

TEST_F(QuorlinTest, AFlaggedSectorThatGivesNoByteIsSaidAsShortOnly) {
  // DEMO's R 1 flagged, with no data: nothing of it is in the output, so
  // only the shortfall is said; R 3 flagged with its data is said.
  auto track14 = d88test::StandardTrack(14);
  // Sector R sits at index R - 1 of a standard track: index 0 is R 1 and index 2 is R 3.
  track14[0].status = 0xB0;
  track14[0].data.clear();
  track14[2].status = 0xB0;
  const auto result = RunOn(d88test::SampleImage().Track(14, track14).Build());
  // The status is 2 because of the missing bytes, not because of the flag:
  // SectorsTheDumpFlaggedAreSaid has flagged sectors with all their data and ends with 0. R 1 held
  // 256 bytes, so 8192 - 256 = 7936 are found.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "quorlin: DEMO: C 7 H 0 R 3 N 1, track 14: data CRC error (status 0xB0); its bytes "
            "may be wrong\n" +
                d88test::ShortfallLine("DEMO", 7936, 8192));
}

TEST_F(QuorlinTest, ALineLongerThanItsBufferIsWrittenWhole) {
  // A name of 600 bytes: the line goes out in parts, each once, in order.
  std::string name;
  // Each part carries its own number, so a part of the line that is lost, repeated or out of order
  // changes the text. Ten parts of 6 bytes and 78 of 7 make 606 bytes, and the extension brings
  // the name to 610.
  for (int i = 0; name.size() < 600; ++i) name += "part" + std::to_string(i) + "-";
  name += ".d88";
  // At 610 bytes the name is beyond the 255 that common Linux file systems allow, so the expected
  // reason is "File name too long" and not a missing file.
  const auto result = d88test::RunProgram(QUORLIN_BINARY, {name}, work_.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(d88test::MessagesMatch(
      result.err,
      std::string(kOpenFailure) + "quorlin: cannot open " + name + ": " +
          SystemReason(name.size() > 255 ? "File name too long" : "No such file or directory") +
          "\n"))
      << result.err;
}

// The bytes are escaped only when two things meet: standard error is a terminal and the locale
// does not show UTF-8. A pipe or a UTF-8 locale keeps them.
TEST_F(QuorlinTest, BytesBeyondAsciiReachOnlyATerminalThatShowsThem) {
  QUORLIN_SKIP_ON_WINDOWS("the terminal is util-linux's script, run on the build machine");
  // U+309B is E3 82 9B, whose last byte is the 8-bit CSI: "ESC [ 2 J" to a
  // terminal that obeys 8-bit controls, where only ASCII is shown.
  const std::string path =
      "no\xE3\x82\x9B"
      "2Jsuch.d88";
  // All three bytes of the character are escaped, not just the 9B that could act as a control.
  const std::string escaped = "no\\xE3\\x82\\x9B2Jsuch.d88";
  struct Case {
    const char* locale;
    bool terminal;
    bool kept;
  };
  // The third locale has UTF-8 in its name but does not exist, so the choice must follow the
  // locale that was really set and not the text of the variable.
  for (const Case& c : {Case{"LC_ALL=C", true, false}, Case{"LC_ALL=POSIX", true, false},
                        Case{"LC_ALL=xx_NO.UTF-8", true, false},  // cannot be made: C
                        Case{"LC_ALL=C.UTF-8", true, true}, Case{"LC_ALL=C", false, true}}) {
    SCOPED_TRACE(std::string(c.locale) + (c.terminal ? " on a terminal" : " to a pipe"));
    std::string said;
    if (c.terminal) {
      bool available = true;
      // The terminal is asked for in the first case already, so where it is not available the
      // whole test is skipped before anything has been compared.
      said = d88test::RunOnTerminal(QUORLIN_BINARY, {path}, work_.path(), {c.locale}, &available);
      if (!available) GTEST_SKIP() << "no script(1) to give quorlin a terminal";
    } else {
      d88test::RunOptions options;
      options.environment = {c.locale};
      said = d88test::RunProgram(QUORLIN_BINARY, {path}, work_.path(), options).err;
    }
    const std::string line = "quorlin: cannot open " + (c.kept ? path : escaped) + ": ";
    // A search and not a comparison, since the text also holds the first line of the failure. The
    // line sought ends at the colon after the name, which leaves the system's reason out of this
    // test.
    EXPECT_NE(said.find(line), std::string::npos) << said;
  }
}

TEST_F(QuorlinTest, PipedImageIsRefusedAndWritesNothing) {
  QUORLIN_SKIP_ON_WINDOWS("there is no /dev/stdin");
  const Bytes sample = d88test::SampleImage().Build();
  // Only the beginning of a real image is piped, since it is refused for being a FIFO before its
  // content counts. The sample has to be longer than 60000 bytes for this range to be valid.
  const Bytes start(sample.begin(), sample.begin() + 60000);
  d88test::RunOptions options;
  options.pipedInput = &start;
  const auto result = d88test::RunProgram(QUORLIN_BINARY, {"/dev/stdin"}, work_.path(), options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, std::string(kOpenFailure) +
                            "quorlin: cannot open /dev/stdin: not a regular file (a FIFO)\n");
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(QuorlinTest, BlockDeviceIsReadAsAnImage) {
  // CI makes a loop device of the sample image (.ci/run): no test here
  // can make one without root.
  const char* device = std::getenv("QUORLIN_TEST_BLOCK_DEVICE");
  // A variable that is set but empty counts as not given, so a CI job can clear it without making
  // the test run on an empty path.
  if (device == nullptr || *device == '\0') {
    GTEST_SKIP() << "no block device given (QUORLIN_TEST_BLOCK_DEVICE, set by CI)";
  }
  const auto result = Run({device});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(Outputs(), CompleteOutputs());
}

// The reference run: status 0, one progress line per output, an empty standard error and all 24
// outputs. Other tests describe their results as differences from CompleteOutputs().
TEST_F(QuorlinTest, CompleteImageCutsEveryOutput) {
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, "");
  const auto outputs = Outputs();
  // This covers the names as well as the bytes, so an extra file left in the directory would fail
  // it. DEMO is 8192 bytes, two tracks of 16 sectors of 256 bytes.
  EXPECT_EQ(outputs, CompleteOutputs());
  // DEMO runs on from track 14 into track 15.
  EXPECT_EQ(outputs.at("DEMO"), d88test::Concat(d88test::StandardRunData(14, 1, 4096),
                                                d88test::StandardRunData(15, 1, 4096)));
}

TEST_F(QuorlinTest, AnEarlierRunsLeftoversAreNamedAndLeftAsTheyAre) {
  QUORLIN_SKIP_ON_WINDOWS("a process that has ended is made here by fork");
  // The ID of a process that has ended.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  // _exit ends the child at once, without the exit handlers and buffered output it shares with the
  // test program after the fork.
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child stays in the process table as a zombie and its ID still
  // counts as in use. Only after this call does the ID belong to no process.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  // The test's own process is certainly alive, so its ID plays the part of a run that is still
  // going on.
  const std::string running = std::to_string(getpid());
  const Bytes partial = {1, 2, 3};
  // What a stopped run leaves, and names that are not quite that.
  const std::vector<std::string> leftovers = {".VOICE.quorlin-" + dead + "-0",
                                              ".MUS00.quorlin-" + dead + "-12"};
  // Each name misses the pattern .OUTPUT.quorlin-PROCESS-NUMBER in one respect: a living process,
  // a name that is no output, no number, text after the number, no leading dot, a letter in the
  // number, no process ID.
  const std::vector<std::string> others = {
      ".DEMO.quorlin-" + running + "-0",  // its run goes on
      ".FOO.quorlin-" + dead + "-0",       ".VOICE.quorlin-" + dead + "-",
      ".VOICE.quorlin-" + dead + "-0.bak", "VOICE.quorlin-" + dead + "-0",
      ".VOICE.quorlin-" + dead + "-0x",    ".VOICE.quorlin--0",
  };
  // The ASSERT macros inside return from the lambda only, not from the test; a failure is still
  // recorded.
  const auto place = [&](const std::string& dir) {
    for (const auto& name : leftovers) ASSERT_TRUE(d88test::WriteFile(dir + "/" + name, partial));
    for (const auto& name : others) ASSERT_TRUE(d88test::WriteFile(dir + "/" + name, partial));
    // A directory and a dangling link whose names fit the pattern. They do not appear in the
    // expected messages: only a regular file is taken for a leftover copy.
    ASSERT_EQ(mkdir((dir + "/.MUS01.quorlin-" + dead + "-0").c_str(), 0755), 0);
    ASSERT_EQ(symlink("nowhere", (dir + "/.MUS02.quorlin-" + dead + "-0").c_str()), 0);
  };
  place(work_.path());
  // The second leftover comes first because ".MUS00" sorts before ".VOICE", although they were
  // created in the other order.
  const std::string said =
      "quorlin: " + leftovers[1] +
      ": left by an earlier run that was stopped; it is not used, remove it when no quorlin runs "
      "here\nquorlin: " +
      leftovers[0] +
      ": left by an earlier run that was stopped; it is not used, remove it when no quorlin runs "
      "here\n";
  // Said in byte order, and nothing else changes: the outputs, the status.
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, said);
  EXPECT_EQ(result.out, AllProgressLines());
  auto outputs = Outputs();
  // Naming a leftover must not change it: the three bytes are still there, both in the files that
  // were reported and in those that were not.
  for (const auto& name : leftovers) EXPECT_EQ(outputs.at(name), partial) << name;
  for (const auto& name : others) EXPECT_EQ(outputs.at(name), partial) << name;
  // After the open lines, before the decision: here that nothing is
  // written.
  const auto wrong = RunOn(Bytes(1000, 0));
  EXPECT_EQ(wrong.status, 1);
  // Only the beginning is compared, since the message about the wrong file follows. That shows the
  // leftovers are named even when the run goes on to write nothing.
  EXPECT_EQ(wrong.err.substr(0, said.size()), said);
  EXPECT_NE(wrong.err.find("nothing written"), std::string::npos) << wrong.err;
  // The output folder's own, with -C.
  const std::string elsewhere = input_.File("out");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  place(elsewhere);
  // The same two names now exist in both directories and their messages would look alike. With
  // them gone from the working directory, the lines can only come from the folder given with -C.
  ASSERT_EQ(unlink(work_.File(leftovers[0]).c_str()), 0);
  ASSERT_EQ(unlink(work_.File(leftovers[1]).c_str()), 0);
  ASSERT_TRUE(d88test::WriteFile(input_.File("good.d88"), d88test::SampleImage().Build()));
  const auto there = Run({"-C", elsewhere, input_.File("good.d88")});
  EXPECT_EQ(there.status, 0);
  EXPECT_EQ(there.err, said);
  // A file that cannot be opened ends the run before.
  const auto missing = Run({"-C", elsewhere, input_.File("missing.d88")});
  // The image is opened before the output folder is searched, so a failed open leaves no line
  // about leftovers.
  EXPECT_EQ(missing.err.find("left by an earlier run"), std::string::npos);
}

// The outputs of an earlier run are in place before each case and must be the same after it, with
// no progress line printed: whether to write at all is decided before the first output is cut.
TEST_F(QuorlinTest, TheWrongFileLeavesTheOutputsAlone) {
  // Outputs of an earlier run that the wrong file must not replace.
  const auto earlier = CompleteOutputs();
  for (const auto& [name, bytes] : earlier) {
    ASSERT_TRUE(d88test::WriteFile(work_.File(name), bytes));
  }
  const std::string shown = input_.File("image.d88");
  const std::string noImage = "quorlin: " + shown + ": no disk image in the file\n";
  const std::string noByte =
      "quorlin: " + shown + ": no byte of the 24 outputs is in the image; nothing written\n";
  Bytes notD88(1 << 20);
  // A fixed arithmetic pattern, so the file is the same in each run of the test and yet not one
  // repeated byte.
  for (size_t i = 0; i < notD88.size(); ++i) notD88[i] = static_cast<uint8_t>(i * 131 + i / 7);
  const Bytes sample = d88test::SampleImage().Build();
  struct Case {
    const char* what;
    Bytes file;
    std::string err;
  };
  // The sizes meet at the length of an image header, 0x2B0 or 688 bytes. A file of 687 holds no
  // image at all, while one of exactly 688 holds an image without a single sector, which is the
  // other message.
  for (const Case& c :
       {Case{"an empty file", {}, noImage}, Case{"100 bytes", Bytes(100, 0x41), noImage},
        Case{"687 bytes", Bytes(0x2AF, 0), noImage},
        Case{"1 MB that is no D88 file", notD88, noByte},
        Case{"an image's header alone", Bytes(sample.begin(), sample.begin() + 0x2B0), noByte},
        Case{"an image with no track quorlin reads",
             d88test::SampleImage()
                 .RemoveTrack(0)
                 .RemoveTrack(3)
                 .RemoveTrack(14)
                 .RemoveTrack(15)
                 .RemoveTrack(48)
                 .RemoveTrack(49)
                 .RemoveTrack(50)
                 .RemoveTrack(51)
                 .RemoveTrack(52)
                 .Build(),
             noByte}}) {
    SCOPED_TRACE(c.what);
    const auto result = RunOn(c.file);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(Outputs(), earlier);
  }
}

TEST_F(QuorlinTest, OutputWithNoByteFoundReplacesNoFile) {
  // The tests remove track 49 where they need whole outputs to vanish: the five names below start
  // there, and no byte of them is found elsewhere in the image.
  const Bytes withoutTrack49 = d88test::SampleImage().RemoveTrack(49).Build();
  const char* lost[] = {"MUS05", "MUS06", "MUS07", "MUS08", "MUS09"};
  // Over no file: the zero-filled output, and what it lacks.
  std::string err;
  auto expected = CompleteOutputs();
  for (const char* name : lost) {
    // None of the 768 bytes is found, yet the file is created with zeros when there is no older
    // one to protect.
    err += d88test::ShortfallLine(name, 0, 768);
    expected[name] = Bytes(768, 0);
  }
  auto result = RunOn(withoutTrack49);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(Outputs(), expected);

  // Over the outputs of a good run: they stay. Only the first image of the
  // file is cut, and the last line points to the second.
  for (const auto& [name, bytes] : CompleteOutputs()) {
    // These good files replace the zero-filled ones of the first run, so the second run starts
    // with something worth keeping.
    ASSERT_TRUE(d88test::WriteFile(work_.File(name), bytes));
  }
  err.clear();
  for (const char* name : lost) {
    err += std::string("quorlin: ") + name +
           ": no byte of it is in the image; the existing "
           "file is kept\n";
  }
  // Images are counted from 0, so "image 1" is the second in the file, the complete one that the
  // next step appends.
  err += "quorlin: " + input_.File("image.d88") +
         ": image 1 holds data for 24 of the 24 outputs (try --image 1)\n";
  result = RunOn(d88test::Concat(withoutTrack49, d88test::SampleImage().Build()));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, err);
  // Had the five outputs been overwritten with zeros they would differ here. The status is still
  // 2, since the run could not produce them from the image it was given.
  EXPECT_EQ(Outputs(), CompleteOutputs());
}

// The flags change the messages but not the bytes or the status: all data is present, so the run
// ends with 0 and the outputs equal those of a clean image.
TEST_F(QuorlinTest, SectorsTheDumpFlaggedAreSaid) {
  auto track14 = d88test::StandardTrack(14);
  track14[9].status = 0xB0;  // R 10 and 11: data CRC errors
  track14[10].status = 0xB0;
  track14[12].deletedMark = 0x10;
  auto track15 = d88test::StandardTrack(15);
  track15[0].density = 0x40;
  const auto result = RunOn(d88test::SampleImage().Track(14, track14).Track(15, track15).Build());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, AllProgressLines());
  // Neighbouring sectors with the same fault share one line, here R 10-11, while R 13 has another
  // fault and its own line. Track 14 is C 7 H 0 and track 15 is C 7 H 1, as the track number is 2
  // * C + H.
  EXPECT_EQ(result.err,
            "quorlin: DEMO: C 7 H 0 R 10-11 N 1, track 14: data CRC error (status 0xB0); its "
            "bytes may be wrong\n"
            "quorlin: DEMO: C 7 H 0 R 13 N 1, track 14: deleted data; its bytes may be wrong\n"
            "quorlin: DEMO: C 7 H 1 R 1 N 1, track 15: single density; its bytes may be wrong\n");
  EXPECT_EQ(Outputs(), CompleteOutputs());
}

// A damaged sector costs only its own slot of the output: the run goes on
// with the next sector.
struct DamageCase {
  const char* what;
  // Kept as a builder; the test calls Build() when it runs the case.
  ImageBuilder image;
  // Outputs missing from this map must come out whole, so each case also checks that the damage
  // did not spread to its neighbours.
  std::map<std::string, Bytes> changed;  // outputs that differ from a complete image
  std::string err;
};

// The first `bytes` bytes of a run from (track, r), with the 256-byte slot of
// sector `damagedR` replaced by `slot` (zero-filled to 256 bytes).
Bytes RunWithSlot(int track, int r, int bytes, int damagedTrack, int damagedR, Bytes slot) {
  // The undamaged run is made first and one slot is then overwritten. For example (14, 1, 8192,
  // 14, 5, {}) puts zeros at bytes 1024 to 1279, the fifth slot.
  Bytes run = d88test::StandardRunData(track, r, bytes);
  // An empty slot becomes 256 zeros, and one of 255 bytes gets a single zero at its end, which is
  // how a short sector looks in the output.
  slot.resize(256, 0);
  int slotTrack = track;
  int slotR = r;
  // `bytes` has to be a multiple of 256: the copy writes a full slot and would run past the end of
  // a shorter last one.
  for (int at = 0; at < bytes; at += 256) {
    if (slotTrack == damagedTrack && slotR == damagedR) {
      std::copy(slot.begin(), slot.end(), run.begin() + at);
    }
    // A standard track has sectors 1 to 16, and a run goes on with R 1 of the next track.
    if (slotR == 16) {
      ++slotTrack;
      slotR = 1;
    } else {
      ++slotR;
    }
  }
  return run;
}

std::vector<DamageCase> DamageCases() {
  std::vector<DamageCase> cases;
  {
    auto track14 = d88test::StandardTrack(14);
    // Only the ID is changed and the data is intact, yet the sector does not count as R 5 of this
    // track, and its 256 bytes are missing from DEMO.
    track14[4].c = 0x47;  // R 5 carries a wrong C
    cases.push_back({"wrong C in DEMO",
                     d88test::SampleImage().Track(14, track14),
                     {{"DEMO", RunWithSlot(14, 1, 8192, 14, 5, {})}},
                     d88test::ShortfallLine("DEMO", 8192 - 256, 8192)});
  }
  {
    auto track0 = d88test::StandardTrack(0);
    // N gives the sector size as 128 << N, so 2 claims 512 bytes where the standard sectors have N
    // 1, 256 bytes. VOICE starts at R 7, so its first slot stays zero and 1280 - 256 = 1024 bytes
    // are found.
    track0[6].n = 2;  // R 7 has another size code
    cases.push_back({"other N at the start of VOICE",
                     d88test::SampleImage().Track(0, track0),
                     {{"VOICE", RunWithSlot(0, 7, 1280, 0, 7, {})}},
                     d88test::ShortfallLine("VOICE", 1024, 1280)});
  }
  {
    auto track48 = d88test::StandardTrack(48);
    // The 255 bytes that exist are used and only the last one of the slot is zero: 767 of 768.
    track48[0].data.resize(255);  // R 1 is one byte short
    cases.push_back({"short sector at the start of MUS00",
                     d88test::SampleImage().Track(48, track48),
                     {{"MUS00", RunWithSlot(48, 1, 768, 48, 1, PatternData(48, 1, 255))}},
                     d88test::ShortfallLine("MUS00", 767, 768)});
  }
  {
    auto track3 = d88test::StandardTrack(3);
    // Two outputs are damaged at once. Track 0 has only 8 sectors, so VOICE gets R 7 and R 8, 512
    // bytes; MUS20 lacks 256 - 100 = 156 bytes in its third slot.
    track3[6].data.resize(100);  // MUS20's R 7 holds 100 bytes
    auto expected = d88test::StandardRunData(0, 7, 512);
    expected.resize(1280, 0);
    cases.push_back(
        {"missing and short sectors",
         d88test::SampleImage().Track(0, d88test::StandardTrack(0, 8)).Track(3, track3),
         {{"VOICE", expected}, {"MUS20", RunWithSlot(3, 5, 2304, 3, 7, PatternData(3, 7, 100))}},
         d88test::ShortfallLine("VOICE", 512, 1280) +
             d88test::ShortfallLine("MUS20", 2304 - 156, 2304)});
  }
  {
    // DEMO's first track is missing; its second is read whole.
    Bytes demo(4096, 0);
    // The second half has to stand at offset 4096 even though nothing was found before it: a
    // missing track leaves a gap of its own length and does not move later data forward.
    const Bytes second = d88test::StandardRunData(15, 1, 4096);
    demo.insert(demo.end(), second.begin(), second.end());
    cases.push_back({"absent first track of DEMO",
                     d88test::SampleImage().RemoveTrack(14),
                     {{"DEMO", demo}},
                     d88test::ShortfallLine("DEMO", 4096, 8192)});
  }
  return cases;
}

TEST_F(QuorlinTest, DamagedSectorsCostOnlyTheirOwnSlots) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.what);
    const auto result = RunOn(c.image.Build());
    // A shortfall gives status 2 in each case, from one missing byte to a whole missing track.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, AllProgressLines());
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(Outputs(), CompleteExcept(c.changed));
  }
}

TEST_F(QuorlinTest, OutputsReplaceExistingFilesAndKeepTheirPermissions) {
  // One old file is longer than the new output (10000 against 8192 bytes) and one is shorter. Old
  // bytes left after the end of the new ones would show in the first.
  ASSERT_TRUE(d88test::WriteFile(work_.File("DEMO"), Bytes(10000, 0x55)));
  ASSERT_TRUE(d88test::WriteFile(work_.File("MUS21"), Bytes(3, 0x55)));
  const bool posix = !d88test::CurrentTarget().windows;
  // geteuid is asked only on the POSIX target, and the answer also decides which owner is expected
  // for MUS21 below.
  const bool root = posix && geteuid() == 0;
  if (posix) {
    ASSERT_EQ(chmod(work_.File("DEMO").c_str(), 0600), 0);
    ASSERT_EQ(chmod(work_.File("MUS21").c_str(), 0664), 0);
  }
  // Another user's file, which only root may replace as theirs.
  if (root) {
    ASSERT_EQ(chown(work_.File("MUS21").c_str(), 65534, 65534), 0);
  }
  // The mask is inherited by the program. It decides the mode of a new file, 0666 without 027
  // being 0640 for VOICE, but must not narrow the modes of the files replaced. It is set back
  // before any check.
  const mode_t mask = umask(027);
  const auto result = RunOn(d88test::SampleImage().Build());
  umask(mask);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Outputs(), CompleteOutputs());
  if (!posix) return;
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
  };
  for (const Case& c :
       {Case{"DEMO", 0600, geteuid()}, Case{"MUS21", 0664, root ? 65534 : geteuid()},
        Case{"VOICE", 0640, geteuid()}}) {
    struct stat status;
    ASSERT_EQ(stat(work_.File(c.name).c_str(), &status), 0);
    // The mask 07777 drops the file type bits, so that only the permissions and the set-ID and
    // sticky bits are compared.
    EXPECT_EQ(status.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(status.st_uid, c.owner) << c.name;
  }
}

// With both streams in one place, a progress line still held in a buffer when a message is written
// would come out after it. The exact comparison therefore checks that the order on the screen is
// the order of events.
TEST_F(QuorlinTest, MessagesFollowTheirProgressLinesInOneLog) {
  d88test::RunOptions options;
  options.mergeStreams = true;
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().RemoveTrack(49).Build()));
  const auto result = d88test::RunProgram(QUORLIN_BINARY, {image}, work_.path(), options);
  std::string log;
  for (const d88test::ExpectedOutput& output : d88test::kExpectedOutputs) {
    log += std::string("cutting ... ") + output.name + "\n";
    // The outputs that start on track 49 have no byte, and the shortfall of each follows its own
    // progress line rather than being gathered at the end.
    if (output.track == 49) log += d88test::ShortfallLine(output.name, 0, output.bytes);
  }
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, log);
}

}  // namespace

namespace {

// --- Faults of the file system -------------------------------------------------

TEST_F(QuorlinTest, AUserKeepsTheGroupOfAFileReplaced) {
  QUORLIN_SKIP_ON_WINDOWS("the test runs the program as another user");
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run quorlin as another user";
  // The directory gives new files its own group (root's); the existing
  // output is the user's, of the user's group, which the output keeps.
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  const std::string program = UnprivilegedCopy(image);
  ASSERT_EQ(chown(work_.path().c_str(), 0, 0), 0);
  // The set-group-ID bit makes new files take the directory's group, 0. Write permission for all,
  // without the sticky bit, lets user 65534 replace files here.
  ASSERT_EQ(chmod(work_.path().c_str(), 02777), 0);
  // Filled from track 49 while the right content comes from track 48, so the comparison at the end
  // proves that the file was replaced and not merely left with its old group.
  ASSERT_TRUE(d88test::WriteFile(work_.File("MUS00"), d88test::StandardRunData(49, 1, 768)));
  ASSERT_EQ(chown(work_.File("MUS00").c_str(), 65534, 65534), 0);
  d88test::RunOptions options;
  options.unprivileged = true;
  const auto result = d88test::RunProgram(program, {image}, work_.path(), options);
  EXPECT_EQ(result.status, 0) << result.err;
  struct stat status;
  ASSERT_EQ(stat(work_.File("MUS00").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  ASSERT_EQ(stat(work_.File("DEMO").c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, 0u);  // a new output takes the directory's group
  EXPECT_EQ(d88test::ReadFile(work_.File("MUS00")), d88test::StandardRunData(48, 1, 768));
}

// A failed output does not stop the run: each is tried, gets its progress line and its own
// message, and the status is 2 at the end.
TEST_F(QuorlinTest, UnwritableDirectoryReportsEveryOutput) {
  QUORLIN_SKIP_ON_WINDOWS("the test runs the program as another user");
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  const std::string program = UnprivilegedCopy(image);
  // Done after the copy of the program is made, and with the run as another user, because root is
  // not held back by a directory's mode.
  ASSERT_EQ(chmod(work_.path().c_str(), 0555), 0);
  d88test::RunOptions options;
  options.unprivileged = true;
  const auto result = d88test::RunProgram(program, {image}, work_.path(), options);
  std::string err;
  for (const d88test::ExpectedOutput& output : d88test::kExpectedOutputs) {
    err += CannotWrite(output.name, "Permission denied");
  }
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, err);
  EXPECT_TRUE(Outputs().empty());
}

// The files themselves may be written by anyone; only the directory refuses new names. Writing
// into an old file would work, but a failure halfway would destroy it, so each output is expected
// to fail instead.
TEST_F(QuorlinTest, ReadOnlyDirectoryLeavesEveryOutputAsItWas) {
  QUORLIN_SKIP_ON_WINDOWS("the test runs the program as another user");
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  const std::string program = UnprivilegedCopy(image);
  // Writable outputs, two of them one file, one a file outside the outputs.
  const std::string thesis = input_.File("thesis");
  ASSERT_TRUE(d88test::WriteFile(thesis, Bytes(5000, 't')));
  ASSERT_EQ(chmod(thesis.c_str(), 0666), 0);
  std::map<std::string, Bytes> before;
  int size = 100;
  for (const d88test::ExpectedOutput& output : d88test::kExpectedOutputs) {
    const std::string name = output.name;
    // These two names are made as hard links below, so no file may take them first.
    if (name == "MUS01" || name == "MUS05") continue;
    size += 700;
    // Each file gets a size of its own, 800, 1500, 2200 and so on, and a fill byte taken from that
    // size, so files that were swapped or cut short cannot pass unnoticed.
    before[name] = Bytes(static_cast<size_t>(size), static_cast<uint8_t>(size));
    ASSERT_TRUE(d88test::WriteFile(work_.File(name), before[name]));
    ASSERT_EQ(chmod(work_.File(name).c_str(), 0666), 0);
  }
  ASSERT_EQ(link(work_.File("MUS00").c_str(), work_.File("MUS01").c_str()), 0);
  before["MUS01"] = before["MUS00"];
  ASSERT_EQ(link(thesis.c_str(), work_.File("MUS05").c_str()), 0);
  before["MUS05"] = Bytes(5000, 't');
  // Last of the preparations, since the links above could not be made in a directory without write
  // permission.
  ASSERT_EQ(chmod(work_.path().c_str(), 0555), 0);
  std::string err;
  for (const d88test::ExpectedOutput& output : d88test::kExpectedOutputs) {
    err += CannotWrite(output.name, "Permission denied");
  }
  // Neither a file size limit nor anything else may cost an old byte.
  for (long limit : {-1L, 4096L}) {
    SCOPED_TRACE(limit);
    d88test::RunOptions options;
    options.unprivileged = true;
    options.fileSizeLimit = limit;
    const auto result = d88test::RunProgram(program, {image}, work_.path(), options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, AllProgressLines());
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(Outputs(), before);
    // The file outside is reached through MUS05, a second name for the same data, so it is read by
    // its own name as well.
    EXPECT_EQ(d88test::ReadFile(thesis), Bytes(5000, 't'));
  }
}

TEST_F(QuorlinTest, ReadOnlyOutputIsLeftAlone) {
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  ASSERT_TRUE(d88test::WriteFile(work_.File("DEMO"), Bytes(100, 0x55)));
  ASSERT_EQ(chmod(work_.File("DEMO").c_str(), 0444), 0);
  d88test::RunOptions options;
  std::string program = QUORLIN_BINARY;
  if (!d88test::CurrentTarget().windows) {
    // Root may write any file: the owner's wish holds for everyone else.
    program = UnprivilegedCopy(image);
    // The directory allows replacing any file in it, so the system would not object. Only the
    // read-only mode of DEMO itself can be the reason for leaving it alone.
    ASSERT_EQ(chmod(work_.path().c_str(), 0777), 0);
    options.unprivileged = true;
  }
  const auto result = d88test::RunProgram(program, {image}, work_.path(), options);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_TRUE(
      d88test::MessagesMatch(result.err, CannotWrite("DEMO", SystemReason("Permission denied"))))
      << result.err;
  // The other outputs are written as usual; one that is protected costs only itself.
  EXPECT_EQ(Outputs(), CompleteExcept({{"DEMO", Bytes(100, 0x55)}}));
}

TEST_F(QuorlinTest, UnfinishedCopyThatCannotBeRemovedIsSaidAndTheOnlyOne) {
  QUORLIN_SKIP_ON_WINDOWS("append-only directories are a Linux file attribute");
  if (geteuid() != 0) GTEST_SKIP() << "chattr +a needs root";
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  // Files can be made there, but none renamed or removed.
  if (std::system(("chattr +a '" + work_.path() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system has no append-only directories (ext4, xfs, btrfs do)";
  }
  const auto result = Run({image});
  // Taken off directly after the run, before any check can end the test, or the temporary
  // directory could not be emptied and removed.
  ASSERT_EQ(std::system(("chattr -a '" + work_.path() + "'").c_str()), 0);
  const auto left = Outputs();
  // Exactly one entry: once a copy cannot be removed, trying the next output would leave another
  // of the same kind.
  ASSERT_EQ(left.size(), 1u);
  const std::string copy = left.begin()->first;
  EXPECT_EQ(copy.rfind(".DEMO.quorlin-", 0), 0u) << copy;
  // Both reasons are in one line, why the output failed and why its copy is still there. The
  // copy's name contains a process ID, so it is taken from the directory and only its beginning is
  // checked.
  std::string err = "quorlin: cannot write DEMO: Operation not permitted; its unfinished copy " +
                    copy + " could not be removed: Operation not permitted\n";
  for (const d88test::ExpectedOutput& output : d88test::kExpectedOutputs) {
    if (std::string(output.name) == "DEMO") continue;
    err += CannotWrite(output.name,
                       "not tried, since an unfinished copy of an earlier output is left");
  }
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, err);
}

TEST_F(QuorlinTest, LinksAreNeverWrittenThrough) {
  // Windows links are reparse points, refused as links; Wine shows a POSIX
  // link as the file it leads to, so this can only be tried on Windows.
  QUORLIN_SKIP_ON_WINDOWS("Wine does not show POSIX symbolic links as links");
  const std::string notes = input_.File("notes");
  ASSERT_TRUE(d88test::WriteFile(notes, Bytes(50, 'n')));
  // Three kinds of target: a file that would be overwritten, a name that would be created, and a
  // device that would fail with a full disk if it were opened.
  ASSERT_EQ(symlink(notes.c_str(), work_.File("DEMO").c_str()), 0);
  ASSERT_EQ(symlink(input_.File("nowhere").c_str(), work_.File("VOICE").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", work_.File("MUS03").c_str()), 0);
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, CannotWrite("DEMO", "Is a symbolic link") +
                            CannotWrite("VOICE", "Is a symbolic link") +
                            CannotWrite("MUS03", "Is a symbolic link"));
  EXPECT_EQ(Outputs(), CompleteExcept({{"DEMO", kLink}, {"VOICE", kLink}, {"MUS03", kLink}}));
  EXPECT_EQ(d88test::ReadFile(notes), Bytes(50, 'n'));
  // Writing through the dangling link would have created this file.
  EXPECT_NE(access(input_.File("nowhere").c_str(), F_OK), 0);
}

// Both outputs are refused by the type of what is in their place, each with its own reason, and
// the remaining ones are still written.
TEST_F(QuorlinTest, OnlyRegularFilesAreReplaced) {
  QUORLIN_SKIP_ON_WINDOWS("there are no FIFOs");
  ASSERT_EQ(mkdir(work_.File("VOICE").c_str(), 0700), 0);
  // Opening a FIFO for writing would wait for a reader for ever.
  ASSERT_EQ(mkfifo(work_.File("MUS07").c_str(), 0600), 0);
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err,
            CannotWrite("VOICE", "Is a directory") + CannotWrite("MUS07", "Not a regular file"));
  struct stat status;
  // The marker kOther says only that the entry is neither a file, a directory nor a link, so the
  // type is asked for directly.
  ASSERT_EQ(lstat(work_.File("MUS07").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(Outputs(), CompleteExcept({{"VOICE", kDirectory}, {"MUS07", kOther}}));
}

// Repeats the directory case without a FIFO, so that it is also tried with the Windows programs.
TEST_F(QuorlinTest, DirectoryIsLeftAlone) {
  ASSERT_EQ(mkdir(work_.File("VOICE").c_str(), 0700), 0);
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, CannotWrite("VOICE", "Is a directory"));
  EXPECT_EQ(Outputs(), CompleteExcept({{"VOICE", kDirectory}}));
}

TEST_F(QuorlinTest, TheImageIsNeverAnOutput) {
  // The image is MUS21, and DEMO is a hard link to it.
  const Bytes image = d88test::SampleImage().Build();
  ASSERT_TRUE(d88test::WriteFile(work_.File("MUS21"), image));
  ASSERT_EQ(link(work_.File("MUS21").c_str(), work_.File("DEMO").c_str()), 0);
  // The image is named as MUS21, yet DEMO must be recognised too. Comparing names would miss it:
  // what counts is that both names lead to the same file.
  const auto result = Run({"MUS21"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, CannotWrite("DEMO", "Is the image being read") +
                            CannotWrite("MUS21", "Is the image being read"));
  EXPECT_EQ(Outputs(), CompleteExcept({{"DEMO", image}, {"MUS21", image}}));
}

// The limit of 1024 bytes lets the small outputs of 768 bytes through and stops the larger ones,
// so both results appear in one run.
TEST_F(QuorlinTest, FileSizeLimitFailsTheLargeOutputsOnly) {
  QUORLIN_SKIP_ON_WINDOWS("there is no file size limit (ulimit -f)");
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  ASSERT_TRUE(d88test::WriteFile(work_.File("DEMO"), Bytes(100, 0x55)));
  d88test::RunOptions options;
  options.fileSizeLimit = 1024;
  const auto result = d88test::RunProgram(QUORLIN_BINARY, {image}, work_.path(), options);
  // A write beyond the limit raises SIGXFSZ, which ends a process by default. The program has to
  // survive it to report the error and go on with the next output.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  std::string err;
  std::map<std::string, Bytes> expected = CompleteOutputs();
  for (const d88test::ExpectedOutput& output : d88test::kExpectedOutputs) {
    if (output.bytes <= 1024) continue;
    err += CannotWrite(output.name, "File too large");
    expected.erase(output.name);
  }
  // The loop has taken DEMO out as one of the large outputs; the older file of that name was there
  // before and has to be there still.
  expected["DEMO"] = Bytes(100, 0x55);
  EXPECT_EQ(result.err, err);
  // No temporary file is left behind.
  EXPECT_EQ(Outputs(), expected);
}

// A directory on a small file system of its own, filled to the last block.
class FullFileSystemTest : public QuorlinTest {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but TearDown is called all the same, which
    // is why mounted_ records whether there is anything to undo.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    if (mount("tmpfs", work_.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    // MNT_DETACH takes the mount away even if something still uses it. It happens before work_ is
    // destroyed, so the temporary directory is an ordinary one again when it is removed.
    if (mounted_) umount2(work_.path().c_str(), MNT_DETACH);
  }
  bool mounted_ = false;
};

TEST_F(FullFileSystemTest, OldOutputSurvivesAFullDisk) {
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  // Made before the disk is filled, so the old output already has its blocks and only the new copy
  // needs more.
  ASSERT_TRUE(d88test::WriteFile(work_.File("DEMO"), Bytes(8192, 0x55)));
  std::FILE* filler = std::fopen(work_.File("filler").c_str(), "wb");
  ASSERT_NE(filler, nullptr);
  const Bytes block(4096, 0);
  // fflush after each block matters: fwrite alone may only fill the buffer and succeed, and the
  // loop would learn of the full disk late.
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
         std::fflush(filler) == 0) {
  }
  std::fclose(filler);
  const Bytes filled = d88test::ReadFile(work_.File("filler"));

  const auto result = d88test::RunProgram(QUORLIN_BINARY, {image}, work_.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  // DEMO is cut first, so its message is the first line. What the later outputs say is left open,
  // and only their files are checked.
  const std::string demoLine = result.err.substr(0, result.err.find('\n') + 1);
  EXPECT_TRUE(d88test::MessagesMatch(demoLine,
                                     CannotWrite("DEMO", SystemReason("No space left on device"))))
      << result.err;
  const auto outputs = Outputs();
  EXPECT_EQ(outputs.at("DEMO"), Bytes(8192, 0x55));
  // Every other name is an output that was written whole, or none at all.
  const auto complete = CompleteOutputs();
  // An output may have found room or not, but a partly written one, or a leftover copy under
  // another name, is a failure.
  for (const auto& [name, bytes] : outputs) {
    if (name == "DEMO" || name == "filler") continue;
    ASSERT_EQ(complete.count(name), 1u) << "left behind: " << name;
    EXPECT_EQ(bytes, complete.at(name)) << name;
  }
}

// Progress lines are lost here, but the outputs are still cut and written. The lost lines are
// reported once, after all other messages, and make the status 2.
TEST_F(QuorlinTest, StandardOutputThatCannotBeWrittenIsReported) {
  using Output = d88test::RunOptions::Output;
  const std::string image = input_.File("image.d88");
  // An image with a shortfall, whose lines go out between the progress lines.
  ASSERT_TRUE(d88test::WriteFile(
      image, d88test::SampleImage().Track(52, d88test::StandardTrack(52, 10)).Build()));
  auto expected = CompleteOutputs();
  // Track 52 has 10 sectors instead of the 11 that MUS21 needs: 2560 bytes are found and the other
  // 256 are zeros, for 2816 in all.
  expected["MUS21"] = d88test::StandardRunData(52, 1, 2560);
  expected["MUS21"].resize(2816, 0);
  struct Case {
    Output output;
    const char* err;
    bool windows;  // whether the case can be made for the Windows programs
  };
  for (const Case& c : {Case{Output::kFull, "No space left on device", true},
                        Case{Output::kClosed, "Bad file descriptor", true},
                        Case{Output::kBrokenPipe, "Broken pipe", false}}) {
    if (d88test::CurrentTarget().windows && !c.windows) continue;
    SCOPED_TRACE(c.err);
    d88test::RunOptions options;
    options.standardOutput = c.output;
    const auto result = d88test::RunProgram(QUORLIN_BINARY, {image}, work_.path(), options);
    // Writing to a pipe without a reader raises SIGPIPE, which would end the program before the
    // remaining outputs were written.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(d88test::MessagesMatch(
        result.err, d88test::ShortfallLine("MUS21", 2560, 2816) +
                        "quorlin: cannot write standard output: " + SystemReason(c.err) + "\n"))
        << result.err;
    EXPECT_EQ(Outputs(), expected);
  }
}

}  // namespace
