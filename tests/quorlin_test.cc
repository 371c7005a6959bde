// quorlin end to end: the built program run in a fresh directory.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/expected_outputs.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::AllProgressLines;
using d88test::CompleteOutputs;
using d88test::PatternData;

namespace {

const char kUsage[] = "Usage: quorlin [d88file]\n";
const char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";

class QuorlinTest : public ::testing::Test {
 protected:
  // Runs quorlin in the working directory with `args`.
  d88test::ProgramResult Run(const std::vector<std::string>& args) {
    return d88test::RunProgram(QUORLIN_BINARY, args, work_.path());
  }

  // Runs quorlin on a file holding `bytes`.
  d88test::ProgramResult RunOn(const Bytes& bytes) {
    const std::string path = input_.File("image.d88");
    EXPECT_TRUE(d88test::WriteFile(path, bytes));
    return Run({path});
  }

  std::map<std::string, Bytes> Outputs() const {
    return d88test::DirectoryContents(work_.path());
  }

  d88test::TempDir input_;
  d88test::TempDir work_;
};

TEST_F(QuorlinTest, WrongArgumentCountGivesUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "b"}, {"a", "b", "c"}}) {
    const auto result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kUsage);
  }
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(QuorlinTest, ImageThatCannotBeOpenedWritesNothing) {
  for (const std::string& path : {input_.File("missing.d88"), input_.path()}) {
    const auto result = Run({path});
    EXPECT_EQ(result.status, 1) << path;
    EXPECT_EQ(result.out, "") << path;
    EXPECT_EQ(result.err, kOpenFailure) << path;
  }
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(QuorlinTest, CompleteImageCutsEveryOutput) {
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, "");
  const auto outputs = Outputs();
  EXPECT_EQ(outputs, CompleteOutputs());
  // DEMO runs on from track 14 into track 15.
  EXPECT_EQ(outputs.at("DEMO"), d88test::Concat(d88test::StandardRunData(14, 1, 4096),
                                                d88test::StandardRunData(15, 1, 4096)));
}

TEST_F(QuorlinTest, EmptyFileGivesZeroFilledOutputs) {
  const auto result = RunOn({});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  std::string err;
  std::map<std::string, Bytes> expected;
  for (const d88test::ExpectedOutput& output : d88test::kExpectedOutputs) {
    err += d88test::ShortfallLine(output.name, 0, output.bytes);
    expected[output.name] = Bytes(output.bytes, 0);
  }
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(Outputs(), expected);
}

TEST_F(QuorlinTest, AbsentTrackLeavesZerosNotTheLastOutput) {
  const Bytes withoutTrack49 = d88test::SampleImage().RemoveTrack(49).Build();
  std::string err;
  auto expected = CompleteOutputs();
  for (const char* name : {"MUS05", "MUS06", "MUS07", "MUS08", "MUS09"}) {
    err += d88test::ShortfallLine(name, 0, 768);
    expected[name] = Bytes(768, 0);
  }
  // Only the first image of the file counts.
  for (const Bytes& file : {withoutTrack49,
                            d88test::Concat(withoutTrack49, d88test::SampleImage().Build())}) {
    const auto result = RunOn(file);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, AllProgressLines());
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(Outputs(), expected);
  }
}

TEST_F(QuorlinTest, MissingAndShortSectorsKeepWhatArrived) {
  // VOICE's track holds R 1..8 only; MUS20's R 7 holds 100 bytes.
  auto track3 = d88test::StandardTrack(3);
  track3[6].data.resize(100);
  const auto result = RunOn(
      d88test::SampleImage().Track(0, d88test::StandardTrack(0, 8)).Track(3, track3).Build());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, d88test::ShortfallLine("VOICE", 512, 1280) + d88test::ShortfallLine("MUS20", 512, 2304));
  auto expected = CompleteOutputs();
  expected["VOICE"] = d88test::StandardRunData(0, 7, 512);
  expected["VOICE"].resize(1280, 0);
  expected["MUS20"] = d88test::Concat(d88test::StandardRunData(3, 5, 512), PatternData(3, 7, 100));
  expected["MUS20"].resize(2304, 0);
  EXPECT_EQ(Outputs(), expected);
}

TEST_F(QuorlinTest, OutputThatCannotBeCreatedIsReportedAndTheRestWritten) {
  ASSERT_EQ(mkdir(work_.File("VOICE").c_str(), 0700), 0);
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, "quorlin: cannot write VOICE: Is a directory\n");
  auto expected = CompleteOutputs();
  expected["VOICE"] = Bytes{'<', 'd', 'i', 'r', '>'};
  EXPECT_EQ(Outputs(), expected);
}

TEST_F(QuorlinTest, OutputsReplaceExistingFiles) {
  ASSERT_TRUE(d88test::WriteFile(work_.File("DEMO"), Bytes(10000, 0x55)));
  ASSERT_TRUE(d88test::WriteFile(work_.File("MUS21"), Bytes(3, 0x55)));
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Outputs(), CompleteOutputs());
}

}  // namespace

namespace {

// --- Faults of the file system -------------------------------------------------

TEST_F(QuorlinTest, UnwritableDirectoryReportsEveryOutput) {
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  ASSERT_EQ(chmod(input_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(image.c_str(), 0644), 0);
  ASSERT_EQ(chmod(work_.path().c_str(), 0555), 0);
  // The unprivileged user may not reach the build tree: run a copy.
  const std::string program = input_.File("quorlin");
  ASSERT_TRUE(d88test::WriteFile(program, d88test::ReadFile(QUORLIN_BINARY)));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  d88test::RunOptions options;
  options.unprivileged = true;
  const auto result = d88test::RunProgram(program, {image}, work_.path(), options);
  std::string err;
  for (const d88test::ExpectedOutput& output : d88test::kExpectedOutputs) {
    err += std::string("quorlin: cannot write ") + output.name + ": Permission denied\n";
  }
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, err);
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(QuorlinTest, FailingWriteIsReportedAndTheRestWritten) {
  ASSERT_EQ(symlink("/dev/full", work_.File("MUS03").c_str()), 0);
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, "quorlin: cannot write MUS03: No space left on device\n");
  auto expected = CompleteOutputs();
  expected["MUS03"] = Bytes{'<', 'l', 'i', 'n', 'k', '>'};
  EXPECT_EQ(Outputs(), expected);
}

TEST_F(QuorlinTest, StandardOutputThatCannotBeWrittenIsReported) {
  using Output = d88test::RunOptions::Output;
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  struct Case {
    Output output;
    const char* err;
  };
  for (const Case& c : {Case{Output::kFull, "No space left on device"},
                        Case{Output::kClosed, "Bad file descriptor"}}) {
    d88test::RunOptions options;
    options.standardOutput = c.output;
    const auto result = d88test::RunProgram(QUORLIN_BINARY, {image}, work_.path(), options);
    EXPECT_EQ(result.status, 2) << c.err;
    EXPECT_EQ(result.err, std::string("quorlin: cannot write standard output: ") + c.err + "\n");
    EXPECT_EQ(Outputs(), CompleteOutputs()) << c.err;
  }
}

}  // namespace
