// Files built to make the programs read or print far more than their size:
// chains of records that many tracks, or many images, walk. Each program
// reads at most 2x the file plus 1 MiB, in at most size / 4 KiB + 10,000
// system reads, and prints at most 16x (JSON) or 4x (text, map) plus a
// little.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/in_process.h"
#include "testing/many_images.h"
#include "testing/read_faults.h"
#include "testing/temp_dir.h"
#include "tool/d88info.h"
#include "tool/quorlin.h"

// The programs and the plan, as the tests see them.
using namespace quorlin;  // NOLINT

namespace d88test {
namespace {

constexpr uint32_t kHeaderSize = 0x2B0;

// `count` records of `size` data bytes on track 0 (C 0, H 0), each claiming
// `sectorCount`, R running 1 to 16 and again.
std::vector<SectorRecord> Chain(int count, int size, uint16_t sectorCount) {
  std::vector<SectorRecord> records;
  for (int i = 0; i < count; ++i) {
    records.push_back({0, 0, static_cast<uint8_t>(i % 16 + 1), 1, sectorCount,
                       Bytes(static_cast<size_t>(size), static_cast<uint8_t>(i * 7 + 1))});
  }
  return records;
}

// An image of one chain on track 0 with every other track's entry at the
// record that `recordOf(track)` names.
template <typename RecordOf>
Bytes ChainImage(int count, int size, uint16_t sectorCount, RecordOf recordOf) {
  ImageBuilder image;
  image.Track(0, Chain(count, size, sectorCount));
  for (int track = 1; track < 164; ++track) {
    image.TrackEntry(track, kHeaderSize + static_cast<uint32_t>(recordOf(track) * (16 + size)));
  }
  return image.Build();
}

struct Shape {
  const char* what;
  Bytes file;
};

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  shapes.push_back({"many entries into one chain of 16 KiB records, sector count 0xFFFF",
                    ChainImage(300, 16384, 0xFFFF, [](int track) { return track % 9; })});
  shapes.push_back(
      {"164 tracks on one chain", ChainImage(400, 256, 0xFFFF, [](int) { return 0; })});
  shapes.push_back({"164 entries at different records of one chain of small records",
                    ChainImage(3000, 0, 0xFFFF, [](int track) { return track * 3; })});
  {
    // Two chains that meet: track 1's records run on into track 2's.
    ImageBuilder image;
    image.Track(1, Chain(50, 256, 0xFFFF)).Track(2, Chain(50, 256, 0xFFFF));
    for (int track = 3; track < 164; ++track) {
      image.TrackEntry(track, kHeaderSize + static_cast<uint32_t>((track % 2 ? 10 : 60) * 272));
    }
    shapes.push_back({"two chains that merge from different predecessors", image.Build()});
  }
  {
    // 64 images, each walk running on through every later image.
    const Bytes one = ChainImage(40, 256, 0xFFFF, [](int track) { return track % 5; });
    Bytes all;
    for (int i = 0; i < 64; ++i) all = Concat(all, one);
    shapes.push_back({"64 images whose walks converge", all});
  }
  {
    // 64 images of 16 MiB in all, each chain of 4 KiB records running on
    // through every later image to the end of the file: a scan reads every
    // image, and must read the file once for all of them.
    shapes.push_back({"64 images whose chains run to the end of 16 MiB", ImagesToTheEnd(16 << 20)});
  }
  {
    // The sectors quorlin reads far apart, behind long runs of others.
    ImageBuilder image;
    std::vector<SectorRecord> records = Chain(2000, 256, 0xFFFF);
    for (int track : {0, 3, 14, 15, 48, 49, 50, 51, 52}) {
      for (int r = 1; r <= 16; ++r) {
        SectorRecord& record = records[static_cast<size_t>(track * 37 % 1900 + r * 5)];
        record.c = static_cast<uint8_t>(track / 2);
        record.h = static_cast<uint8_t>(track % 2);
        record.r = static_cast<uint8_t>(r);
      }
    }
    image.Track(0, records);
    for (int track = 1; track < 164; ++track) image.TrackEntry(track, kHeaderSize);
    shapes.push_back({"found data far apart", image.Build()});
  }
  return shapes;
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

  TempDir input_{TempDir::Where::kMemory};
  TempDir work_{TempDir::Where::kMemory};
  char previous_[4096] = {};
};

TEST_F(HostileTest, ReadsAndOutputAreBoundedByTheFile) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.what);
    const std::string path = input_.File("hostile.d88");
    ASSERT_TRUE(WriteFile(path, shape.file));
    const int64_t size = static_cast<int64_t>(shape.file.size());
    const int64_t bytesAllowed = 2 * size + (1 << 20);
    const int64_t readsAllowed = size / 4096 + 10000;
    struct Run {
      const char* program;
      int (*entry)(int, char**);
      std::vector<std::string> args;
      int64_t outputAllowed;
    };
    for (const Run& run : {
             Run{"quorlin", RunQuorlin, {path}, 1 << 16},
             Run{"d88info", RunD88Info, {path}, 4 * size + (512 << 10)},
             Run{"d88info --map", RunD88Info, {"--map", path}, 4 * size + (512 << 10)},
             Run{"d88info --json", RunD88Info, {"--json", path}, 16 * size + (1 << 20)},
             Run{"d88info --scan", RunD88Info, {"--scan", path}, 4 * size + (512 << 10)},
             Run{"d88info --scan --json",
                 RunD88Info,
                 {"--scan", "--json", path},
                 16 * size + (1 << 20)},
         }) {
      SCOPED_TRACE(run.program);
      for (const auto& [name, bytes] : DirectoryContents(".")) unlink(name.c_str());
      ProgramResult result;
      int64_t bytes = 0;
      int64_t reads = 0;
      {
        const ReadCounter counter;
        result = RunInProcess(run.entry, run.args);
        bytes = counter.bytes();
        reads = counter.reads();
      }
      EXPECT_LE(bytes, bytesAllowed) << "file " << size;
      EXPECT_LE(reads, readsAllowed) << "file " << size;
      EXPECT_LE(static_cast<int64_t>(result.out.size()), run.outputAllowed) << "file " << size;
    }
  }
}

TEST_F(HostileTest, AFileNamedTwiceInAMergeIsReadAsOnce) {
  // Two images whose walks run the whole file, and whose outputs lack
  // data, so that the run counts the other image's too.
  const Bytes one = ChainImage(4000, 256, 0xFFFF, [](int) { return 0; });
  const std::string path = input_.File("twice.d88");
  ASSERT_TRUE(WriteFile(path, Concat(one, one)));
  const std::string link = input_.File("link.d88");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  const int64_t size = 2 * static_cast<int64_t>(one.size());
  auto bytesRead = [&](int (*entry)(int, char**), const std::vector<std::string>& args) {
    for (const auto& [name, bytes] : DirectoryContents(".")) unlink(name.c_str());
    const ReadCounter counter;
    RunInProcess(entry, args);
    return counter.bytes();
  };
  const int64_t single = bytesRead(RunQuorlin, {path});
  EXPECT_LE(single, 2 * size + (1 << 20));
  for (const auto& args : std::vector<std::vector<std::string>>{{"--merge", path, path},
                                                                {"--merge", path, link, path}}) {
    SCOPED_TRACE(args.size());
    EXPECT_LE(bytesRead(RunQuorlin, args), single);
    EXPECT_LE(bytesRead(RunD88Info, args), 2 * size + (1 << 20));
  }
}

TEST_F(HostileTest, AMergesReportIsBoundedByAllItsDumpsTogether) {
  // 16 dumps of 800 bytes, each of seven flagged records of no data that
  // all 164 tracks list, each with its notes.
  std::vector<std::string> args = {"--merge"};
  int64_t total = 0;
  for (int k = 0; k < 16; ++k) {
    std::vector<SectorRecord> records;
    for (int i = 0; i < 7; ++i) {
      SectorRecord record{static_cast<uint8_t>(k),
                          static_cast<uint8_t>(i),
                          static_cast<uint8_t>(i + 1),
                          static_cast<uint8_t>(i % 4),
                          0xFFFF,
                          {}};
      record.status = 0xB0;
      records.push_back(record);
    }
    ImageBuilder image;
    image.Track(0, records);
    for (int track = 1; track < 164; ++track) image.TrackEntry(track, kHeaderSize);
    const Bytes dump = image.Build();
    ASSERT_EQ(dump.size(), 800u);
    total += static_cast<int64_t>(dump.size());
    args.push_back(input_.File("dump" + std::to_string(k) + ".d88"));
    ASSERT_TRUE(WriteFile(args.back(), dump));
  }
  const std::string leftOut = " (its images and tracks are left out: the report's size limit)\n";
  struct Form {
    const char* option;
    int64_t allowed;
  };
  for (const Form& form :
       {Form{nullptr, 4 * total + (512 << 10)}, Form{"--map", 4 * total + (512 << 10)},
        Form{"--json", 16 * total + (1 << 20)}}) {
    SCOPED_TRACE(form.option != nullptr ? form.option : "plain");
    std::vector<std::string> formArgs = args;
    if (form.option != nullptr) formArgs.insert(formArgs.begin(), form.option);
    const ProgramResult result = RunInProcess(RunD88Info, formArgs);
    EXPECT_LE(static_cast<int64_t>(result.out.size()), form.allowed);
    // What quorlin would do is always there.
    EXPECT_NE(result.out.find("no byte of the 24 outputs is in the image"), std::string::npos);
    const int64_t size = static_cast<int64_t>(result.out.size());
    if (form.option == nullptr) {
      // The first dumps' parts are shown, the later ones said to be left out.
      EXPECT_NE(result.out.find("\ndump 0: \"" + args[1] + "\"\n"), std::string::npos);
      EXPECT_NE(result.out.find("\ndump 15: \"" + args[16] + "\"" + leftOut), std::string::npos)
          << result.out.substr(result.out.size() - 2000);
      EXPECT_NE(result.out.find("\n  15  \"" + args[16] + "\"\n"), std::string::npos);
      // No more is left out than must be: the first dump left out, shown as
      // dump 0 is (the dumps are alike), would have passed the limit.
      const size_t part0 = result.out.find("\ndump 0: ");
      const int64_t shown = static_cast<int64_t>(result.out.find("\ndump 1: ") - part0);
      const size_t firstLeftOut = result.out.find(leftOut);
      const size_t lineStart = result.out.rfind("\ndump ", firstLeftOut);
      const int64_t said = static_cast<int64_t>(firstLeftOut + leftOut.size() - lineStart);
      EXPECT_GT(size + shown - said, form.allowed - 64);
    } else if (std::string(form.option) == "--json") {
      EXPECT_NE(result.out.find("\"leftOut\":\"tracks\""), std::string::npos);
      EXPECT_NE(result.out.find("\"tracks\":["), std::string::npos);
      // As for the plain report: each dump's object, dump 0 shown whole.
      const size_t dumps = result.out.find("\"dumps\":[{\"index\":0,");
      const int64_t shown = static_cast<int64_t>(result.out.find("{\"index\":1,", dumps) -
                                                 result.out.find("{\"index\":0,", dumps));
      const size_t firstLeftOut = result.out.find("\"leftOut\":\"tracks\"");
      const size_t objectStart = result.out.rfind("{\"index\":", firstLeftOut);
      const size_t objectEnd = result.out.find("{\"index\":", firstLeftOut);
      const int64_t said = static_cast<int64_t>(objectEnd - objectStart);
      EXPECT_GT(size + shown - said, form.allowed - 64);
    }
  }
}

TEST_F(HostileTest, WalksEndOnceEverySectorIsFound) {
  // Every sector quorlin reads in the first records of one chain that runs
  // on for 4 MiB: nothing past them is read.
  std::vector<SectorRecord> records;
  for (int track : kPlanTracks) {
    for (const SectorRecord& record : StandardTrack(track)) {
      records.push_back(record);
      records.back().sectorCount = 0xFFFF;
    }
  }
  for (int i = 0; i < 15000; ++i) records.push_back({0, 0, 0, 0, 0xFFFF, Bytes(256, 0x11)});
  ImageBuilder image;
  image.Track(0, records);
  for (int track : kPlanTracks) image.TrackEntry(track, kHeaderSize);
  const std::string path = input_.File("found.d88");
  ASSERT_TRUE(WriteFile(path, image.Build()));
  int64_t bytes = 0;
  {
    const ReadCounter counter;
    const ProgramResult result = RunInProcess(RunQuorlin, std::vector<std::string>{path});
    EXPECT_EQ(result.status, 0) << result.err;
    bytes = counter.bytes();
  }
  EXPECT_LT(bytes, 1 << 20) << "the walk went on past the sectors it found";
}

TEST_F(HostileTest, EachRecordIsListedOnceUnderTheLowestTrackThatReachesIt) {
  // Track 0's walk lists records 0 to 9; track 1 starts at record 3 and
  // so passes through 3 to 9 of them, then lists its own from 10 on (track
  // 0 has ended at its sector count).
  std::vector<SectorRecord> records = Chain(16, 0, 0xFFFF);
  records[9].sectorCount = 10;
  ImageBuilder image;
  image.Track(0, records).TrackEntry(1, kHeaderSize + 3 * 16);
  const std::string path = input_.File("shared.d88");
  ASSERT_TRUE(WriteFile(path, image.Build()));
  const ProgramResult report = RunInProcess(RunD88Info, std::vector<std::string>{path});
  EXPECT_NE(report.out.find("     0      0    0       10  R 1 2 3 4 5 6 7 8 9 10, N 1\n"),
            std::string::npos)
      << report.out;
  EXPECT_NE(
      report.out.find("     1      0    1       13  R 11 12 13 14 15 16, N 1, and 7 records listed "
                      "under earlier tracks, from track 0's 4th\n"),
      std::string::npos)
      << report.out;
  const ProgramResult json = RunInProcess(RunD88Info, std::vector<std::string>{"--json", path});
  EXPECT_NE(json.out.find("\"recordCount\":13,"), std::string::npos);
  EXPECT_NE(json.out.find("\"firstShared\":{\"track\":0,\"index\":3}"), std::string::npos);
  EXPECT_NE(json.out.find("\"firstShared\":null"), std::string::npos);
}

TEST_F(HostileTest, WhereATrackMeetsALowerOnesRecordsIsSaidAsAnOrdinal) {
  // Track 1 starts at record `at` of track 0's chain.
  struct Case {
    int at;
    const char* ordinal;
  };
  for (const Case& c : {Case{0, "1st"}, Case{1, "2nd"}, Case{2, "3rd"}, Case{3, "4th"},
                        Case{10, "11th"}, Case{11, "12th"}, Case{12, "13th"}, Case{20, "21st"},
                        Case{21, "22nd"}, Case{22, "23rd"}, Case{100, "101st"}, Case{110, "111th"},
                        Case{111, "112th"}, Case{112, "113th"}, Case{121, "122nd"}}) {
    SCOPED_TRACE(c.ordinal);
    ImageBuilder image;
    image.Track(0, Chain(130, 0, 0xFFFF))
        .TrackEntry(1, kHeaderSize + static_cast<uint32_t>(c.at * 16));
    const std::string path = input_.File("ordinal.d88");
    ASSERT_TRUE(WriteFile(path, image.Build()));
    const ProgramResult report = RunInProcess(RunD88Info, std::vector<std::string>{path});
    EXPECT_NE(
        report.out.find(std::string("under earlier tracks, from track 0's ") + c.ordinal + "\n"),
        std::string::npos)
        << report.out;
  }
}

TEST_F(HostileTest, ATrackListingALowerTracksRecordsKeepsALineOfItsOwn) {
  // Track 1's entry points at track 0's records: the same IDs, listed once
  // and only counted under track 1, which keeps a line of its own; so does
  // one whose entry points at track 0's last record, which alone it lists.
  ImageBuilder last;
  last.Track(0, d88test::StandardTrack(0)).TrackEntry(1, kHeaderSize + 15 * (16 + 256));
  const std::string lastPath = input_.File("last.d88");
  ASSERT_TRUE(WriteFile(lastPath, last.Build()));
  const ProgramResult one = RunInProcess(RunD88Info, std::vector<std::string>{lastPath});
  EXPECT_NE(one.out.find("     1      0    1        1  1 record listed under earlier tracks, "
                         "from track 0's 16th\n"),
            std::string::npos)
      << one.out;
  ImageBuilder image;
  image.Track(0, d88test::StandardTrack(0)).TrackEntry(1, kHeaderSize);
  const std::string path = input_.File("twice.d88");
  ASSERT_TRUE(WriteFile(path, image.Build()));
  const ProgramResult report = RunInProcess(RunD88Info, std::vector<std::string>{path});
  EXPECT_NE(report.out.find("     0      0    0       16  R 1-16, N 1\n"
                            "     1      0    1       16  16 records listed under earlier tracks, "
                            "from track 0's 1st\n"),
            std::string::npos)
      << report.out;
}

TEST_F(HostileTest, ATracksLineSaysItsSharedRecordsApartFromItsOwn) {
  // Track 0 lists records 0 to 9 (R 1 to 10); track 1 starts at record
  // `from`, so it passes through the ones up to 9 and lists its own after.
  struct Case {
    const char* what;
    int from;
    int mixedN;  // a record of track 1's own given N 2, or -1
    const char* line;
  };
  for (const Case& c : std::vector<Case>{
           {"one shared", 9, -1,
            "     1      0    1        7  R 11 12 13 14 15 16, N 1, and 1 record listed under "
            "earlier tracks, from track 0's 10th\n"},
           {"two shared", 8, -1,
            "     1      0    1        8  R 11 12 13 14 15 16, N 1, and 2 records listed under "
            "earlier tracks, from track 0's 9th\n"},
           {"shared, and sizes of two kinds", 8, 12,
            "     1      0    1        8  R/N 11/1 12/1 13/2 14/1 15/1 16/1, and 2 records listed "
            "under earlier tracks, from track 0's 9th\n"},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<SectorRecord> records = Chain(16, 0, 0xFFFF);
    records[9].sectorCount = 10;
    if (c.mixedN >= 0) records[static_cast<size_t>(c.mixedN)].n = 2;
    ImageBuilder image;
    image.Track(0, records).TrackEntry(1, static_cast<uint32_t>(kHeaderSize + c.from * 16));
    const std::string path = input_.File("shared.d88");
    ASSERT_TRUE(WriteFile(path, image.Build()));
    const ProgramResult report = RunInProcess(RunD88Info, std::vector<std::string>{path});
    EXPECT_NE(report.out.find(c.line), std::string::npos) << report.out;
  }
}

TEST_F(HostileTest, AReportHoldsNothingOfTheReportBeforeIt) {
  // In one process, a report of 80 tracks and then one of 40: the table of
  // the second ends at its own last track, however alike the first's
  // tracks after it were.
  const std::string whole = input_.File("whole.d88");
  const std::string half = input_.File("half.d88");
  ASSERT_TRUE(WriteFile(whole, SampleImage().Build()));
  ASSERT_TRUE(WriteFile(half, ImageBuilder().StandardTracks(0, 39).Build()));
  const ProgramResult first = RunInProcess(RunD88Info, std::vector<std::string>{whole});
  EXPECT_NE(first.out.find("\n  0-79   0-39  0-1       16  R 1-16, N 1\n"), std::string::npos)
      << first.out;
  const ProgramResult second = RunInProcess(RunD88Info, std::vector<std::string>{half});
  EXPECT_NE(second.out.find("\n  0-39   0-19  0-1       16  R 1-16, N 1\n"), std::string::npos)
      << second.out;
  // And the file note of the one before: a track past the size field into
  // the next image, then one past it alone, then none.
  const Bytes shortSized = ImageBuilder().StandardTracks(0, 0).ImageSize(0x2B0 + 100).Build();
  const std::string intoNext = input_.File("into-next.d88");
  ASSERT_TRUE(WriteFile(intoNext, Concat(shortSized, SampleImage().Build())));
  const ProgramResult third = RunInProcess(RunD88Info, std::vector<std::string>{intoNext});
  EXPECT_NE(third.out.find("past the image's size field (788): it points into the next image\n"),
            std::string::npos)
      << third.out;
  // The last 100 bytes are too few for another image.
  const std::string past = input_.File("past.d88");
  ASSERT_TRUE(WriteFile(
      past, ImageBuilder().StandardTracks(0, 0).ImageSize(0x2B0 + 16 * 272 - 100).Build()));
  const ProgramResult fourth = RunInProcess(RunD88Info, std::vector<std::string>{past});
  EXPECT_NE(fourth.out.find("past the image's size field (4940)\n"), std::string::npos)
      << fourth.out;
  const ProgramResult fifth = RunInProcess(RunD88Info, std::vector<std::string>{half});
  EXPECT_EQ(fifth.out, second.out);
}

}  // namespace
}  // namespace d88test
