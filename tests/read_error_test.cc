// quorlin and d88info on an image whose reads the system fails, made to fail
// through the platform's read function.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "platform/files.h"
#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/imd_writer.h"
#include "testing/in_process.h"
#include "testing/read_faults.h"
#include "testing/temp_dir.h"
#include "tool/d88info.h"
#include "tool/quorlin.h"

// The programs and the plan, as the tests see them.
using namespace quorlin;  // NOLINT

namespace d88test {
namespace {

// Offset of the first track's records in an image: 0x2B0 is 688, so a fault over [0, 688) hits the
// image's header and no sector.
constexpr int64_t kHeaderSize = 0x2B0;
// Sixteen records of a 16-byte header and 256 data bytes, 4352 in all. Track t of a full sample
// image starts at kHeaderSize + t * kTrackBytes, so track 49 starts at 688 + 213248 = 213936. The
// sum holds only while no earlier track is left out of the image.
constexpr int64_t kTrackBytes = 16 * (16 + 256);

// Each test runs the programs inside this process, with work_ as the current directory and the
// dumps kept apart in input_. The cuts land in the current directory, so a listing of "." shows
// outputs and nothing else. The current directory belongs to the whole process, which is why it is
// saved and put back.
class ReadErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the chdir below. A path that does not fit the 4096 bytes makes getcwd return
    // null, and the assertion stops the set-up there.
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    ASSERT_TRUE(WriteFile(image_, SampleImage().Build()));
  }
  // Runs before the members are destroyed, so the process has left work_ by the time its TempDir
  // goes.
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

  ReadFaults faults_;
  TempDir input_;
  TempDir work_;
  // Built from input_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  const std::string image_ = input_.File("image.d88");
  char previous_[4096] = {};
};

TEST_F(ReadErrorTest, AFailedReadInOneDumpOfAMergeCostsOnlyItsCopies) {
  // The second dump lacks four tracks no output reads, so the bytes that
  // fail in the first (track 49, R 1) are of track 53 there, never read.
  const std::string second = input_.File("second.d88");
  ASSERT_TRUE(WriteFile(
      second, SampleImage().RemoveTrack(1).RemoveTrack(2).RemoveTrack(4).RemoveTrack(5).Build()));
  // One byte, 100 bytes into track 49: past the first record's 16-byte header, so it is data byte
  // 84 of R 1. The fault is set by offset and not by file, so it applies to both dumps, and the
  // layout of the second decides what it hits there.
  faults_.Fail(kHeaderSize + 49 * kTrackBytes + 100, kHeaderSize + 49 * kTrackBytes + 101);
  const ProgramResult merged =
      RunInProcess(RunQuorlin, std::vector<std::string>{"--merge", image_, second});
  // Status 2 even though every output is complete: the copy from the second dump mends the cut,
  // but the failed read still has to show in the exit status.
  EXPECT_EQ(merged.status, 2);
  EXPECT_EQ(merged.out, AllProgressLines());
  // The failure is told once for the file and once for the sector it cost. The counts add up to
  // the 117 sectors: 116 from the first dump and 1 from the second.
  EXPECT_EQ(merged.err, "quorlin: " + image_ + ": cannot read the image: Input/output error\n" +
                            "quorlin: MUS05: C 24 H 1 R 1 N 1, track 49: taken from " + second +
                            "\n" +
                            "quorlin: 117 sectors from 2 dumps: 0 conflict, 116 good in the "
                            "first dump, 1 taken from a later dump, 0 flagged the same in every "
                            "dump, 0 voted, 0 flagged, 0 short, 0 missing\n");
  EXPECT_EQ(DirectoryContents("."), CompleteOutputs());
  // d88info's JSON says the failed read in the part of the dump it was in.
  faults_.Fail(kHeaderSize + 49 * kTrackBytes + 100, kHeaderSize + 49 * kTrackBytes + 101);
  const ProgramResult json =
      RunInProcess(RunD88Info, std::vector<std::string>{"--json", "--merge", image_, second});
  const size_t dumps = json.out.find("\"dumps\":[");
  const size_t failure = json.out.find("\"readFailure\":{\"where\":\"sectors\"", dumps);
  // The entry of dump 1 marks the end of dump 0's part, so a failure found before it belongs to
  // dump 0. A failure that is not found gives npos, the largest size_t, and the comparison below
  // then fails.
  const size_t dump1 = json.out.find("{\"index\":1,", dumps);
  EXPECT_NE(dumps, std::string::npos);
  // The message starts at 0 when "dumps" is not found, because substr throws for a start beyond
  // the end of the string.
  EXPECT_LT(failure, dump1) << json.out.substr(dumps == std::string::npos ? 0 : dumps, 300);

  // When no other dump holds the sector, its output is not written.
  unlink("MUS05");
  ASSERT_TRUE(WriteFile(second, SampleImage().RemoveTrack(49).Build()));
  faults_.Fail(kHeaderSize + 49 * kTrackBytes + 100, kHeaderSize + 49 * kTrackBytes + 101);
  const ProgramResult lost =
      RunInProcess(RunQuorlin, std::vector<std::string>{"--merge", image_, second});
  EXPECT_EQ(lost.status, 2);
  // Both lines must stand together and in this order: first what became of the sector, then why
  // the file is not written. The zero-filled bytes never reach the directory.
  EXPECT_NE(lost.err.find("quorlin: MUS05: C 24 H 1 R 1 N 1, track 49: missing from every dump; "
                          "zero-filled\nquorlin: MUS05: cannot read the image: Input/output "
                          "error\n"),
            std::string::npos)
      << lost.err;
  auto expected = CompleteOutputs();
  expected.erase("MUS05");
  EXPECT_EQ(DirectoryContents("."), expected);
}

TEST_F(ReadErrorTest, EveryFailedReadOfAMergeIsSaidOnce) {
  // Two dumps of two images each. The second's image 0 ends in a gap that
  // nothing reads, so that the headers of image 1 lie apart: the first's
  // (at `one`) falls in that gap, the second's (at `two`) on track 1 of the
  // first's image 1, which no output reads.
  const Bytes sample = SampleImage().Build();
  const int64_t one = static_cast<int64_t>(sample.size());
  // With S the sample's size, the first file's image 1 has its header at S, track 0 at S + 688 and
  // track 1 at S + 5040. A pad of 688 + 4352 + 16 = 5056 puts `two` just after the first record
  // header of that track 1. The 688 bytes failing from there stay inside the track, and the gap is
  // long enough to hold the 688 bytes failing at `one`.
  const int64_t pad = kHeaderSize + kTrackBytes + 16;
  // The size given to the image and the real length of the bytes must grow by the same pad, or
  // image 1 would not be found at `two`.
  Bytes padded = SampleImage().ImageSize(static_cast<uint32_t>(one + pad)).Build();
  padded.resize(padded.size() + static_cast<size_t>(pad), 0);
  const int64_t two = one + pad;
  const std::string first = input_.File("first.d88");
  const std::string second = input_.File("second.d88");
  ASSERT_TRUE(WriteFile(first, Concat(sample, sample)));
  ASSERT_TRUE(WriteFile(second, Concat(padded, sample)));
  const std::string eio = ": Input/output error\n";
  // Image 0 starts at 0 in both files and its tracks lie at the same offsets, so this byte is the
  // same sector's data in either dump. Only the count of spared reads singles out the second.
  const int64_t track48 = kHeaderSize + 48 * kTrackBytes + 100;
  struct Case {
    const char* what;
    int64_t from;
    int64_t to;
    int spared;  // reads of the range that still succeed: the first dump's
    std::vector<std::string> options;
    std::string line;  // said once, by quorlin --merge as by the single run
    int status;
    int infoStatus;
  };
  // Status 1 goes with a merge that cannot be made: the header of the image asked for, here 0 or
  // 1, is unread in one of the dumps. A header of image 1 that nobody asked for, or one record's
  // data, gives 2, and all the outputs are still written. d88info answers 1 in every row.
  for (const Case& c : {
           Case{"image 0's header, first dump",
                0,
                kHeaderSize,
                0,
                {},
                "quorlin: " + first + ": cannot read the image" + eio,
                1,
                1},
           Case{"image 0's header, second dump",
                0,
                kHeaderSize,
                1,  // the first dump's one read of it
                {},
                "quorlin: " + second + ": cannot read the image" + eio,
                1,
                1},
           Case{"image 1's header, first dump",
                one,
                one + kHeaderSize,
                0,
                {},
                "quorlin: " + first + ": cannot read the header of image 1" + eio,
                2,
                1},
           Case{"image 1's header, second dump",
                two,
                two + kHeaderSize,
                0,
                {},
                "quorlin: " + second + ": cannot read the header of image 1" + eio,
                2,
                1},
           Case{"image 1's header, first dump, image 1 asked for",
                one,
                one + kHeaderSize,
                0,
                {"--image", "1"},
                "quorlin: " + first + ": cannot read the header of image 1" + eio,
                1,
                1},
           Case{"a record's data, second dump",
                track48,
                track48 + 1,
                1,
                {},
                "quorlin: " + second + ": cannot read the image" + eio,
                2,
                1},
       }) {
    SCOPED_TRACE(c.what);
    // Outputs of the case before would otherwise be counted as this one's, and would spoil the
    // check for an empty directory.
    for (const auto& [name, bytes] : DirectoryContents(".")) unlink(name.c_str());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--merge", first, second});
    faults_.Fail(c.from, c.to, c.spared);
    const ProgramResult merged = RunInProcess(RunQuorlin, args);
    // An empty range holds no byte to fail, so the checks below look at the directory with no
    // fault set.
    faults_.Fail(0, 0);
    EXPECT_EQ(merged.status, c.status);
    const size_t at = merged.err.find(c.line);
    EXPECT_NE(at, std::string::npos) << merged.err;
    // Searching again from one past the first hit shows that the line is not repeated. If it was
    // not found at all, at + 1 wraps to 0 and this check passes, so it is the check before it that
    // reports the failure.
    EXPECT_EQ(merged.err.find(c.line, at + 1), std::string::npos) << merged.err;
    // When nothing can be cut, the line is the whole of stderr. Otherwise other lines, such as
    // those on sectors taken from another dump, may stand beside it, so it is only searched for.
    if (c.status == 1) {
      EXPECT_EQ(merged.err, c.line);
      EXPECT_EQ(merged.out, "");
      EXPECT_TRUE(DirectoryContents(".").empty());
    } else {
      EXPECT_EQ(merged.out, AllProgressLines());
      EXPECT_EQ(DirectoryContents(".").size(), 24u);
    }
    // Put first so that the loop can drop it by starting one element later: the plain round passes
    // args from begin() + 1, the JSON round all of them.
    args.insert(args.begin(), "--json");
    for (const bool json : {false, true}) {
      // Set anew for each run, since a run uses up the spared reads: with c.spared at 1, a second
      // run under the same setting would fail on the first dump instead.
      faults_.Fail(c.from, c.to, c.spared);
      const ProgramResult info = RunInProcess(
          RunD88Info, std::vector<std::string>(args.begin() + (json ? 0 : 1), args.end()));
      faults_.Fail(0, 0);
      EXPECT_EQ(info.status, c.infoStatus);
      std::string infoLine = c.line;
      // Both names are 7 letters long; the rest of the line must be the same for the two programs,
      // to the letter.
      infoLine.replace(0, 7, "d88info");
      EXPECT_EQ(info.err, infoLine);
      // Nothing is reported of a merge that cannot be made.
      if (json && c.status == 2) {
        // The document gives the status quorlin would end with, here 2, while d88info itself ends
        // with 1.
        EXPECT_NE(info.out.find("\"quorlin\":{\"exitStatus\":" + std::to_string(c.status) + ","),
                  std::string::npos);
      }
    }
  }
}

TEST_F(ReadErrorTest, CutThatMeetsAReadErrorIsNotWritten) {
  // An earlier MUS07 keeps its bytes; the sample's track 49 cannot be read.
  ASSERT_TRUE(WriteFile("MUS07", Bytes(768, 0x55)));
  // No read is spared, so the fault does not wear out and holds until it is set again.
  faults_.Fail(kHeaderSize + 49 * kTrackBytes + 100, kHeaderSize + 49 * kTrackBytes + 101);
  const ProgramResult result = RunQuorlinInProcess(image_);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  // Only the cut whose sector holds the bad byte: MUS05, R 1.
  EXPECT_EQ(result.err, "quorlin: MUS05: cannot read the image: Input/output error\n");
  auto expected = CompleteOutputs();
  expected.erase("MUS05");
  // MUS07 is expected with its full contents, so the 0x55 bytes laid down above have been
  // replaced: its own sectors could be read in this run.
  EXPECT_EQ(DirectoryContents("."), expected);

  // Every sector of track 49 bad: five cuts are not written, MUS07 is kept.
  faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes);
  // MUS07 is left in place on purpose. The four others must be absent after the run, while this
  // one must still hold what the first run wrote.
  for (const char* name : {"MUS05", "MUS06", "MUS08", "MUS09"}) unlink(name);
  const ProgramResult bad = RunQuorlinInProcess(image_);
  std::string err;
  // The order of the names is the order in which quorlin must report them, as err is compared
  // whole.
  for (const char* name : {"MUS05", "MUS06", "MUS07", "MUS08", "MUS09"}) {
    err += std::string("quorlin: ") + name + ": cannot read the image: Input/output error\n";
    expected.erase(name);
  }
  // Put back after the loop took out all five names: a failed cut leaves the older file alone and
  // neither truncates nor removes it.
  expected["MUS07"] = CompleteOutputs().at("MUS07");  // written by the first run
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, err);
  EXPECT_EQ(DirectoryContents("."), expected);
}

TEST_F(ReadErrorTest, UnreadableHeaderWritesNothing) {
  // The whole header of the only image is unreadable, so there is nothing to cut from: status 1,
  // not the 2 of a run that loses some of its cuts.
  faults_.Fail(0, kHeaderSize);
  const ProgramResult result = RunQuorlinInProcess(image_);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quorlin: " + image_ + ": cannot read the image: Input/output error\n");
  EXPECT_TRUE(DirectoryContents(".").empty());
}

TEST_F(ReadErrorTest, AFailedReadOfADumpOfAnotherFormatIsSaidAsAnUnreadImage) {
  // An ImageDisk file is read whole to be decoded: a bad spot anywhere in
  // it is the image's first read failing, said as for a D88 file's header,
  // by both programs and the scan; nothing is written.
  const std::string dump = input_.File("disk.imd");
  const Bytes imd = ImdFile(SampleImdTracks());
  ASSERT_TRUE(WriteFile(dump, imd));
  // One byte in the middle of the file, far from its start, to show that the place of the bad spot
  // makes no difference.
  faults_.Fail(static_cast<int64_t>(imd.size()) / 2, static_cast<int64_t>(imd.size()) / 2 + 1);
  const ProgramResult cut = RunQuorlinInProcess(dump);
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "quorlin: " + dump + ": cannot read the image: Input/output error\n");
  EXPECT_TRUE(DirectoryContents(".").empty());
  // d88info and the scan: as for a D88 file whose first header cannot be
  // read, word for word.
  const ProgramResult info = RunInProcess(RunD88Info, dump);
  const ProgramResult scan = RunInProcess(RunD88Info, std::vector<std::string>{"--scan", dump});
  // The ImageDisk runs are done. The fault now moves to the header of the D88 file, whose reports
  // serve as the pattern for those above.
  faults_.Fail(0, 0);
  faults_.Fail(0, kHeaderSize);
  const ProgramResult infoD88 = RunInProcess(RunD88Info, image_);
  const ProgramResult scanD88 =
      RunInProcess(RunD88Info, std::vector<std::string>{"--scan", image_});
  // Puts the ImageDisk path in place of the D88 path, so that the reports can be compared whole.
  // The loop searches from the start each time and ends only because dump does not itself contain
  // image_.
  const auto named = [&](std::string text) {
    for (size_t at; (at = text.find(image_)) != std::string::npos;)
      text.replace(at, image_.size(), dump);
    return text;
  };
  EXPECT_EQ(info.status, infoD88.status);
  EXPECT_EQ(info.out, named(infoD88.out));
  EXPECT_EQ(info.err, named(infoD88.err));
  EXPECT_EQ(scan.status, scanD88.status);
  EXPECT_EQ(scan.out, named(scanD88.out));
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
  // The older MUS07 is the one file there, with its 0x55 bytes: no cut was written, and the failed
  // one did not touch it.
  EXPECT_EQ(DirectoryContents("."), (std::map<std::string, Bytes>{{"MUS07", Bytes(768, 0x55)}}));
  const ProgramResult info = RunInProcess(RunD88Info, image_);
  EXPECT_EQ(info.status, 1);
  // The three checks together keep the cases apart: outputs that could not be read are counted as
  // incomplete, not as a reason to write nothing.
  EXPECT_EQ(info.out.find("quorlin would write nothing"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("24 of 24 outputs incomplete\n"), std::string::npos) << info.out;
  EXPECT_EQ(info.err, "d88info: " + image_ + ": cannot read the image: Input/output error\n");
}

TEST_F(ReadErrorTest, FailedReadAmongFillerOutputsIsAReadFailure) {
  // Track 49 unreadable among outputs of filler: the others are written with
  // their filler lines, and nothing is taken for a disk of filler, nor for
  // another disk (data on tracks 0 and 3 only).
  struct Case {
    const char* what;
    // Tracks that keep the sample's data; the other tracks of the plan are filled with 0xE5.
    std::set<int> withData;
    // Five outputs lie on track 49, which leaves 24 - 5 = 19. Tracks 0 and 3 hold two of those, so
    // with data on them 17 are only filler.
    const char* summary;
  };
  for (const Case& c :
       {Case{"every output filler", {}, "5 of 24 outputs incomplete, 19 only filler\n"},
        Case{"data on tracks 0 and 3 only",
             {0, 3},
             "5 of 24 outputs incomplete, 17 only filler\n"}}) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : DirectoryContents(".")) unlink(name.c_str());
    ImageBuilder filler = SampleImage();
    for (int track : kPlanTracks) {
      if (c.withData.count(track) == 0) filler.Track(track, FillerTrack(track, 0xE5));
    }
    ASSERT_TRUE(WriteFile(image_, filler.Build()));
    faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes);
    const ProgramResult result = RunQuorlinInProcess(image_);
    std::string err;
    for (const ExpectedOutput& output : kExpectedOutputs) {
      // Tested before the filler branch because track 49 is not in withData either. Its bytes are
      // filler too, but they were never read, so nothing may be said of what they hold.
      if (output.track == 49) {
        err += std::string("quorlin: ") + output.name +
               ": cannot read the image: Input/output error\n";
      } else if (c.withData.count(output.track) == 0) {
        err += std::string("quorlin: ") + output.name + ": all " + std::to_string(output.bytes) +
               " bytes are 0xE5: filler, perhaps the wrong disk or an area formatted and never "
               "written\n";
      }
    }
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, AllProgressLines());
    EXPECT_EQ(result.err, err);
    // 24 less the five of track 49, in both cases: filler outputs are written as well, each with
    // its warning.
    EXPECT_EQ(DirectoryContents(".").size(), 19u);
    const ProgramResult info = RunInProcess(RunD88Info, image_);
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out.find("quorlin would write nothing"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(c.summary), std::string::npos) << info.out;
    faults_.Fail(0, 0);
  }
}

TEST_F(ReadErrorTest, FailedReadOfAnImageHeaderIsSaidByBothPrograms) {
  const Bytes sample = SampleImage().Build();
  ImageBuilder filler = SampleImage();
  for (int track : kPlanTracks) filler.Track(track, FillerTrack(track, 0xE5));
  ASSERT_TRUE(WriteFile(image_, Concat(sample, sample)));
  const int64_t second = static_cast<int64_t>(sample.size());
  // Shared by the rows in which quorlin itself meets the unread header; whether it still writes
  // depends on which image was asked for.
  const std::string header1 =
      "quorlin: " + image_ + ": cannot read the header of image 1: Input/output error\n";
  struct Case {
    const char* what;
    int64_t from;
    // With 0 the first look at the header fails. With 1 that look succeeds and only a later read
    // fails, which d88info makes and a plain quorlin run does not.
    int spared;  // reads of the header that still succeed: the scan's
    std::vector<std::string> args;
    int status;
    std::string err;
    bool writes;
    int infoStatus;
    std::string infoErr;
    std::string infoOut;  // a line d88info's report holds
  };
  // The same fault at image 1 gives three results for quorlin: 2 with all outputs when image 0 is
  // cut, 1 with none when image 1 is asked for, and 0 with nothing said when only a second read
  // would fail. d88info ends with 1 each time.
  for (const Case& c : {
           Case{"image 1's header, by the scan",
                second,
                0,
                {image_},
                2,
                header1,
                true,
                1,
                "d88info: " + image_ + ": cannot read the header of image 1: Input/output error\n",
                "! image 1: its header cannot be read; no image after it is looked for\n"},
           Case{"image 1's header, by the scan, image 1 asked for",
                second,
                0,
                {"--image", "1", image_},
                1,
                header1,
                false,
                1,
                "d88info: " + image_ + ": cannot read the header of image 1: Input/output error\n",
                "\nquorlin would write nothing: cannot read the header of image 1\n"},
           Case{"image 1's header, read again: quorlin needs it not",
                second,
                1,
                {image_},
                0,
                "",
                true,
                1,
                "d88info: " + image_ + ": cannot read the header of image 1: Input/output error\n",
                "    1     " + std::to_string(second) +
                    "  its header cannot be read\n\nall 24 outputs complete\n\nquorlin outputs "
                    "from image 0:\n"},
           Case{"image 0's header",
                0,
                0,
                {image_},
                1,
                "quorlin: " + image_ + ": cannot read the image: Input/output error\n",
                false,
                1,
                "d88info: " + image_ + ": cannot read the image: Input/output error\n",
                "\nquorlin would write nothing: cannot read the header of image 0\n"},
       }) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : DirectoryContents(".")) unlink(name.c_str());
    faults_.Fail(c.from, c.from + 0x2B0, c.spared);
    const ProgramResult result = RunInProcess(RunQuorlin, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.writes ? AllProgressLines() : "");
    EXPECT_EQ(result.err, c.err);
    const std::map<std::string, Bytes> none;
    EXPECT_EQ(DirectoryContents("."), c.writes ? CompleteOutputs() : none);
    // Set again before each of the three runs, so that each starts with its full count of spared
    // reads.
    faults_.Fail(c.from, c.from + 0x2B0, c.spared);
    const ProgramResult info = RunInProcess(RunD88Info, c.args);
    EXPECT_EQ(info.status, c.infoStatus);
    EXPECT_EQ(info.err, c.infoErr);
    EXPECT_NE(info.out.find(c.infoOut), std::string::npos) << info.out;
    faults_.Fail(c.from, c.from + 0x2B0, c.spared);
    std::vector<std::string> json = c.args;
    json.insert(json.begin(), "--json");
    const ProgramResult document = RunInProcess(RunD88Info, json);
    // A header failure is told apart from one in the sectors by "image-header", and it carries the
    // number of the image whose header it was.
    EXPECT_NE(document.out.find("\"readFailure\":{\"where\":\"image-header\",\"image\":" +
                                std::string(c.from == 0 ? "0" : "1")),
              std::string::npos)
        << document.out.substr(document.out.size() - 400);
    EXPECT_NE(document.out.find("\"quorlin\":{\"exitStatus\":" + std::to_string(c.status) + ","),
              std::string::npos);
  }

  // Read again for the count of outputs with data, when image 0 is filler:
  // with the system's reason, whatever it is.
  ASSERT_TRUE(WriteFile(image_, Concat(filler.Build(), sample)));
  for (const auto& [name, bytes] : DirectoryContents(".")) unlink(name.c_str());
  // The scan has the one spared read; the next one, made to count image 1's outputs with data,
  // fails. ENXIO in place of the usual error shows that the text comes from the error number.
  faults_.Fail(second, second + 0x2B0, 1, ENXIO);
  const ProgramResult result = RunQuorlinInProcess(image_);
  EXPECT_EQ(result.status, 1);
  // The filler refusal comes first and is what makes the status 1; the failed count follows as a
  // further line and does not replace it.
  EXPECT_EQ(result.err, "quorlin: " + image_ +
                            ": no output holds data in the image, only filler bytes; nothing "
                            "written (--force writes them)\nquorlin: " +
                            image_ +
                            ": cannot read the header of image 1: No such device or "
                            "address\n" +
                            LookLine(image_, image_));
}

TEST_F(ReadErrorTest, FailedListingOfATrackQuorlinNeverReadsIsSaidByD88InfoOnly) {
  // Only track 70 fails. No output is cut from it, so quorlin ends with 0 and a silent stderr,
  // while d88info, which lists every track, has to report it.
  faults_.Fail(kHeaderSize + 70 * kTrackBytes, kHeaderSize + 71 * kTrackBytes);
  const ProgramResult result = RunQuorlinInProcess(image_);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const ProgramResult info = RunInProcess(RunD88Info, image_);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, "d88info: " + image_ + ": cannot read the image: Input/output error\n");
  // A row of the listing starts with the track number padded to this width, so the search finds no
  // row for track 70 and is not misled by a 70 elsewhere.
  EXPECT_EQ(info.out.find("\n   70  "), std::string::npos) << "a listing that failed is shown";
}

TEST_F(ReadErrorTest, EveryFailedReadIsNamedWithTheSystemsReason) {
  // Not only the error a test fails with: the system's own, whatever it is.
  faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes, 0, ENXIO);
  const ProgramResult result = RunQuorlinInProcess(image_);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("quorlin: MUS05: cannot read the image: No such device or address\n"),
            std::string::npos)
      << result.err;
  faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes, 0, ENXIO);
  const ProgramResult info = RunInProcess(RunD88Info, image_);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err,
            "d88info: " + image_ + ": cannot read the image: No such device or address\n");
}

TEST_F(ReadErrorTest, AFailedReadOfAnotherImageIsNamedWithItsImageAndReason) {
  // Image 0 of filler, so that both programs read image 1 for its count;
  // its track 14 fails, and the header of image 2 fails for the scan with
  // a reason of its own.
  ImageBuilder filler = SampleImage();
  for (int track : kPlanTracks) filler.Track(track, FillerTrack(track, 0xE5));
  const Bytes first = filler.Build();
  const Bytes sample = SampleImage().Build();
  ASSERT_TRUE(WriteFile(image_, Concat(first, sample)));
  // Image 1 starts where the filler image ends, so the offset is counted from first.size(): past
  // its header and 14 tracks of 4352 bytes.
  const int64_t track14 = static_cast<int64_t>(first.size()) + kHeaderSize + 14 * kTrackBytes;
  faults_.Fail(track14, track14 + kTrackBytes);
  const ProgramResult json = RunInProcess(RunD88Info, std::vector<std::string>{"--json", image_});
  EXPECT_EQ(json.status, 1);
  // The image number is 1 although image 0 is the one being reported on: the failure is filed
  // under the image whose read failed.
  EXPECT_NE(json.out.find("\"readFailure\":{\"where\":\"sectors\",\"image\":1,\"reason\":\"Input/"
                          "output error\"}"),
            std::string::npos)
      << json.out.substr(json.out.size() - 600);

  ASSERT_TRUE(WriteFile(image_, Concat(Concat(sample, sample), sample)));
  // Three images of equal size, so the header of image 2 starts at twice the sample's size.
  const int64_t third = 2 * static_cast<int64_t>(sample.size());
  faults_.Fail(third, third + kHeaderSize, 0, ENXIO);
  const ProgramResult result = RunQuorlinInProcess(image_);
  // Image 0 can be read and is the one cut, so this is status 2, as for any unread header of an
  // image that was not asked for.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "quorlin: " + image_ +
                            ": cannot read the header of image 2: No such device or address\n");
}

TEST_F(ReadErrorTest, AScanCutsNoImageOfAFileWhoseReadFailed) {
  // Image 0 whole, the header of image 1 unread: the file is said not read,
  // and quorlin would cut none of it.
  const Bytes sample = SampleImage().Build();
  ASSERT_TRUE(WriteFile(image_, Concat(sample, sample)));
  const int64_t second = static_cast<int64_t>(sample.size());
  faults_.Fail(second, second + kHeaderSize);
  const ProgramResult scan = RunInProcess(RunD88Info, std::vector<std::string>{"--scan", image_});
  EXPECT_EQ(scan.status, 1);
  // The image with the unread header is counted among the 2. Image 0 is still reported as
  // complete, yet the total says that none would be cut, because the failure counts against the
  // whole file.
  EXPECT_EQ(scan.out, image_ + ": image 0: all 24 outputs complete\n" + image_ +
                          ": cannot read the header of image 1: Input/output error\n"
                          "scanned 1 file, 2 images; quorlin would cut none of them\n"
                          "1 file could not be read\n");
  // The same when the header is read well once and fails when read again.
  faults_.Fail(second, second + kHeaderSize, 1);
  const ProgramResult again = RunInProcess(RunD88Info, std::vector<std::string>{"--scan", image_});
  EXPECT_EQ(again.status, 1);
  // The wording must not depend on which of the reads failed, so the first scan's output is the
  // pattern for the second.
  EXPECT_EQ(again.out, scan.out);
}

TEST_F(ReadErrorTest, D88InfoSaysItsReportIsNotTheWholeTruth) {
  faults_.Fail(kHeaderSize + 49 * kTrackBytes, kHeaderSize + 50 * kTrackBytes);
  const ProgramResult result = RunInProcess(RunD88Info, image_);
  // The report is still made, but status 1 and the line on stderr tell a caller that part of the
  // image was not read. The 16 records of track 49 give one line, not one each.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "d88info: " + image_ + ": cannot read the image: Input/output error\n");
}

}  // namespace
}  // namespace d88test
