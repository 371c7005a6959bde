// quorlin and d88info on an image whose reads the system fails, made to fail
// through the platform's read function.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/files.h"
#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/in_process.h"
#include "testing/read_faults.h"
#include "testing/temp_dir.h"
#include "tool/d88info.h"

namespace d88test {
namespace {

constexpr int64_t kHeaderSize = 0x2B0;
constexpr int64_t kTrackBytes = 16 * (16 + 256);

class ReadErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    ASSERT_TRUE(WriteFile(image_, SampleImage().Build()));
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

  ReadFaults faults_;
  TempDir input_;
  TempDir work_;
  const std::string image_ = input_.File("image.d88");
  char previous_[4096] = {};
};

TEST_F(ReadErrorTest, CutThatMeetsAReadErrorIsNotWritten) {
  // An earlier MUS07 keeps its bytes; the sample's track 49 cannot be read.
  ASSERT_TRUE(WriteFile("MUS07", Bytes(768, 0x55)));
  faults_.Fail(kHeaderSize + 49 * kTrackBytes + 100, kHeaderSize + 49 * kTrackBytes + 101);
  const ProgramResult result = RunQuorlinInProcess(image_);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  // Only the cut whose sector holds the bad byte: MUS05, R 1.
  EXPECT_EQ(result.err, "quorlin: MUS05: cannot read the image: Input/output error\n");
  auto expected = CompleteOutputs();
  expected.erase("MUS05");
  EXPECT_EQ(DirectoryContents("."), expected);

  // Every sector of track 49 bad: five cuts are not written, MUS07 is kept.
  faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes);
  for (const char* name : {"MUS05", "MUS06", "MUS08", "MUS09"}) unlink(name);
  const ProgramResult bad = RunQuorlinInProcess(image_);
  std::string err;
  for (const char* name : {"MUS05", "MUS06", "MUS07", "MUS08", "MUS09"}) {
    err += std::string("quorlin: ") + name + ": cannot read the image: Input/output error\n";
    expected.erase(name);
  }
  expected["MUS07"] = CompleteOutputs().at("MUS07");  // written by the first run
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, err);
  EXPECT_EQ(DirectoryContents("."), expected);
}

TEST_F(ReadErrorTest, UnreadableHeaderWritesNothing) {
  faults_.Fail(0, kHeaderSize);
  const ProgramResult result = RunQuorlinInProcess(image_);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quorlin: " + image_ + ": cannot read the image: Input/output error\n");
  EXPECT_TRUE(DirectoryContents(".").empty());
}

TEST_F(ReadErrorTest, FailedReadsThatHideEveryByteAreReadFailures) {
  // Not "no byte of the 24 outputs": the bytes may be there.
  faults_.Fail(kHeaderSize, kHeaderSize + 160 * kTrackBytes);
  ASSERT_TRUE(WriteFile("MUS07", Bytes(768, 0x55)));
  const ProgramResult result = RunQuorlinInProcess(image_);
  std::string err;
  for (const ExpectedOutput& output : kExpectedOutputs) {
    err += std::string("quorlin: ") + output.name + ": cannot read the image: Input/output error\n";
  }
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(DirectoryContents("."), (std::map<std::string, Bytes>{{"MUS07", Bytes(768, 0x55)}}));
  const ProgramResult info = RunInProcess(RunD88Info, image_);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.out.find("quorlin would write nothing"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("24 of 24 outputs incomplete\n"), std::string::npos) << info.out;
  EXPECT_EQ(info.err, "d88info: " + image_ + ": cannot read the image: Input/output error\n");
}

TEST_F(ReadErrorTest, FailedReadAmongFillerOutputsIsAReadFailure) {
  // Every output filler, and track 49 unreadable: the others are written
  // with their filler lines, and nothing is taken for a disk of filler.
  ImageBuilder filler = SampleImage();
  for (int track : kPlanTracks) filler.Track(track, FillerTrack(track, 0xE5));
  ASSERT_TRUE(WriteFile(image_, filler.Build()));
  faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes);
  const ProgramResult result = RunQuorlinInProcess(image_);
  std::string err;
  for (const ExpectedOutput& output : kExpectedOutputs) {
    err += std::string("quorlin: ") + output.name +
           (output.track == 49 ? ": cannot read the image: Input/output error\n"
                               : ": all " + std::to_string(output.bytes) +
                                     " bytes are 0xE5: filler, perhaps the wrong disk or an "
                                     "unformatted area\n");
  }
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(DirectoryContents(".").size(), 19u);
  const ProgramResult info = RunInProcess(RunD88Info, image_);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.out.find("quorlin would write nothing"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("5 of 24 outputs incomplete, 19 only filler\n"), std::string::npos)
      << info.out;
}

TEST_F(ReadErrorTest, D88InfoSaysItsReportIsNotTheWholeTruth) {
  faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes);
  const ProgramResult result = RunInProcess(RunD88Info, image_);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "d88info: " + image_ + ": cannot read the image: Input/output error\n");
}

}  // namespace
}  // namespace d88test
