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

TEST_F(ReadErrorTest, D88InfoSaysItsReportIsNotTheWholeTruth) {
  faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes);
  const ProgramResult result = RunInProcess(RunD88Info, image_);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "d88info: " + image_ + ": cannot read the image: Input/output error\n");
}

}  // namespace
}  // namespace d88test
