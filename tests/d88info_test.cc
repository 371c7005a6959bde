// d88info end to end: the built program on generated images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/d88_builder.h"
#include "tests/expected_outputs.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

using d88test::Bytes;
using d88test::kExpectedOutputs;
using d88test::kPlanTracks;
using d88test::ImageBuilder;
using d88test::SectorRecord;

namespace {

// An image with every track quorlin reads and nothing else.
ImageBuilder PlanImage() {
  ImageBuilder image;
  image.Name("PLAN").MediaType(0x00);
  for (int track : kPlanTracks) image.Track(track, d88test::StandardTrack(track));
  return image;
}

// The track lines of PlanImage, without the tracks in `absent`.
std::string TrackLines(std::vector<int> absent = {}) {
  std::string lines = "track   C   H  records  IDs in disk order\n";
  char line[80];
  for (int track : kPlanTracks) {
    if (std::find(absent.begin(), absent.end(), track) != absent.end()) continue;
    std::snprintf(line, sizeof line, "%5d %3d %3d %8d  R 1-16, N 1\n", track, track / 2,
                  track % 2, 16);
    lines += line;
  }
  return lines;
}

// The dry run, with `lacking` bytes missing from the outputs named there.
std::string PlanLines(const std::map<std::string, int>& lacking = {}) {
  std::string lines = "\nquorlin outputs from image 0:\noutput   bytes  found\n";
  char line[80];
  for (const auto& output : kExpectedOutputs) {
    const auto missing = lacking.find(output.name);
    std::snprintf(line, sizeof line, "%-6s %7d  ", output.name, output.bytes);
    lines += line;
    lines += missing == lacking.end() ? "complete\n"
                                      : "lacks " + std::to_string(missing->second) + " bytes\n";
  }
  lines += lacking.empty() ? "all 24 outputs complete\n"
                           : std::to_string(lacking.size()) + " of 24 outputs incomplete\n";
  return lines;
}

class D88InfoTest : public ::testing::Test {
 protected:
  d88test::ProgramResult RunOn(const Bytes& bytes) {
    EXPECT_TRUE(d88test::WriteFile(input_.File("image.d88"), bytes));
    return d88test::RunProgram(D88INFO_BINARY, {"image.d88"}, input_.path());
  }

  d88test::TempDir input_;
};

TEST_F(D88InfoTest, CompleteImage) {
  const Bytes image = PlanImage().Build();
  const auto result = RunOn(image);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  char head[200];
  std::snprintf(head, sizeof head,
                "file: \"image.d88\"\n"
                "images: 1\n"
                "\n"
                "image     offset       size  media     name\n"
                "    0          0 %10zu  0x00 2D   \"PLAN\"\n"
                "\n"
                "tracks of image 0:\n",
                image.size());
  EXPECT_EQ(result.out, head + TrackLines() + PlanLines());
}

TEST_F(D88InfoTest, AbsentTrackIsReportedInTheDryRun) {
  const auto result = RunOn(PlanImage().RemoveTrack(49).Build());
  EXPECT_EQ(result.status, 2);
  const std::string tail = "tracks of image 0:\n" + TrackLines({49}) +
                           PlanLines({{"MUS05", 768}, {"MUS06", 768}, {"MUS07", 768},
                                      {"MUS08", 768}, {"MUS09", 768}});
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
}

TEST_F(D88InfoTest, SeveralImagesAreListedAndTheFirstIsUsed) {
  const Bytes first = PlanImage().RemoveTrack(0).Build();
  const Bytes second = ImageBuilder().Name("TWO").MediaType(0x20).Build();
  const Bytes third = ImageBuilder().MediaType(0x77).Build();
  const auto result = RunOn(d88test::Concat(d88test::Concat(first, second), third));
  EXPECT_EQ(result.status, 2);
  char table[400];
  std::snprintf(table, sizeof table,
                "images: 3\n\n"
                "image     offset       size  media     name\n"
                "    0          0 %10zu  0x00 2D   \"PLAN\"\n"
                "    1 %10zu        688  0x20 2HD  \"TWO\"\n"
                "    2 %10zu        688  0x77      \"\"\n",
                first.size(), first.size(), first.size() + 688);
  EXPECT_NE(result.out.find(table), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(PlanLines({{"VOICE", 1280}})), std::string::npos) << result.out;
}

TEST_F(D88InfoTest, EmptyFile) {
  const auto result = RunOn({});
  EXPECT_EQ(result.status, 2);
  std::map<std::string, int> lacking;
  for (const auto& output : kExpectedOutputs) lacking[output.name] = output.bytes;
  EXPECT_EQ(result.out, "file: \"image.d88\"\nimages: 0\n" + PlanLines(lacking));
}

TEST_F(D88InfoTest, NameIsShownEscaped) {
  const auto result = RunOn(ImageBuilder().Name("\x1B[2J\"A\\B\x7F\xE9").Build());
  EXPECT_NE(result.out.find("  \"\\x1B[2J\\\"A\\\\B\\x7F\\xE9\"\n"), std::string::npos)
      << result.out;
}

TEST_F(D88InfoTest, FlagsWhatReadersDisagreeOn) {
  std::vector<SectorRecord> track14 = d88test::StandardTrack(14);
  track14[1].c = 9;   // R 2 claims cylinder 9
  track14[2].h = 1;   // R 3 claims head 1
  track14[3].r = 17;  // R 17 is never read
  track14[4].n = 2;   // N 2 where quorlin reads N 1
  track14[5].r = 1;   // a second R 1
  const auto result = RunOn(PlanImage().Track(14, track14).Build());
  EXPECT_EQ(result.status, 2);
  const std::string expected =
      "   14   7   0       16  R/N 1/1 2/1 3/1 17/1 5/2 1/1 7/1 8/1 9/1 10/1 11/1 12/1 13/1 "
      "14/1 15/1 16/1\n"
      "                        ! C/H not those of the track: 9/0/2/1 7/1/3/1\n"
      "                        ! duplicate IDs, only the first is read: 7/0/1/1\n"
      "                        ! R outside 1..16, never read by quorlin: 7/0/17/1\n"
      "                        ! N other than 1 on a track quorlin reads: 7/0/5/2\n"
      "   15   7   1       16  R 1-16, N 1\n";
  EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
}

TEST_F(D88InfoTest, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    const auto result = d88test::RunProgram(D88INFO_BINARY, {option}, input_.path());
    EXPECT_EQ(result.status, 0) << option;
    EXPECT_EQ(result.out.rfind("Usage: d88info IMAGE.d88\n", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
  const auto version = d88test::RunProgram(D88INFO_BINARY, {"--version"}, input_.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "d88info 0.1.0\n");
}

TEST_F(D88InfoTest, UsageAndOpenFailure) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "b"}}) {
    const auto result = d88test::RunProgram(D88INFO_BINARY, args, input_.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "usage: d88info IMAGE.d88\n");
  }
  struct Case {
    std::string path;
    std::string shown;
    const char* reason;
  };
  for (const Case& c : {Case{"missing.d88", "missing.d88", "No such file or directory"},
                        Case{".", ".", "Is a directory"},
                        Case{"/dev/zero", "/dev/zero", "Illegal seek"},
                        Case{"\x1B]0;x\x07.d88", "\\x1B]0;x\\x07.d88", "No such file or directory"}}) {
    const auto result = d88test::RunProgram(D88INFO_BINARY, {c.path}, input_.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "d88info: cannot open " + c.shown + " as a D88 file: " + c.reason + "\n");
  }
}

}  // namespace
