// Is it the right disk? quorlin and d88info end to end on images whose
// outputs are filler, on files of several images, and with the options that
// choose the image and the directory.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

using d88test::AllProgressLines;
using d88test::Bytes;
using d88test::CompleteOutputs;
using d88test::FillerTrack;
using d88test::ImageBuilder;
using d88test::kExpectedOutputs;

namespace {

// The initializer runs before main() and so before the first test, which makes SetTarget take
// effect ahead of every program run below. The value itself is not read, hence maybe_unused.
[[maybe_unused]] const bool kTargetSet =
    d88test::SetTarget({QUORLIN_LAUNCHER, QUORLIN_TARGET_WINDOWS != 0});

// Follows the message of a command line that cannot be used; with no file named it is all of
// stderr.
const char kUsage[] = "Usage: quorlin [d88file]\nTry 'quorlin --help' for more information.\n";
// One text for quorlin's stderr, d88info's answer and its JSON, so the tests hold all three to the
// same words. It has no prefix and no line end, since each place adds its own.
const std::string kAnotherDisk =
    "none of the outputs on tracks 48 to 52 holds data, only filler: this looks like another "
    "disk";

// Two digits are made whatever the value, so it must lie in 0 to 255: 0xE5 gives 14 and 5, "0xE5",
// and 0 gives "0x00".
std::string Hex(int value) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[value >> 4 & 15] + digits[value & 15];
}

// quorlin's line for an output of filler: `found` bytes of `length` found,
// all of them `value`.
std::string FillerLine(const std::string& name, int found, int length, int value) {
  // A short find changes the wording: 2560 of 2816 bytes give "all 2560 bytes found are 0x00", a
  // whole output of 768 gives "all 768 bytes are 0xE5".
  return "quorlin: " + name + ": all " + std::to_string(found) +
         (found < length ? " bytes found are " : " bytes are ") + Hex(value) +
         ": filler, perhaps the wrong disk or an area formatted and never written\n";
}

// The sample image with every track quorlin reads made filler, except the
// tracks in `withData`.
ImageBuilder FillerImage(const std::set<int>& withData, uint8_t value = 0xE5) {
  // Starting from the sample keeps its data on the tracks outside kPlanTracks, so a refusal of
  // this image cannot rest on what those tracks hold.
  ImageBuilder image = d88test::SampleImage();
  for (int track : d88test::kPlanTracks) {
    if (withData.count(track) == 0) image.Track(track, FillerTrack(track, value));
  }
  return image;
}

// The outputs of FillerImage(withData, value): data from the tracks in
// `withData` (VOICE from track 0, DEMO from 14 and 15), `value` elsewhere.
std::map<std::string, Bytes> FillerOutputs(const std::set<int>& withData, uint8_t value = 0xE5) {
  // Goes by the track in the table, so outputs that share a track change together. `withData` and
  // `value` must be those given to FillerImage, or the expected bytes belong to a different image.
  auto outputs = CompleteOutputs();
  for (const auto& output : kExpectedOutputs) {
    if (withData.count(output.track) == 0) outputs[output.name].assign(output.bytes, value);
  }
  return outputs;
}

// Two folders keep inputs and outputs apart: images go into input_, the programs run in work_, and
// Outputs() can then be compared whole with the expected map. Each test gets fresh folders, but
// the cases looped over inside one test share them, so the loops clear or replace the files
// themselves.
class RightDiskTest : public ::testing::Test {
 protected:
  // Runs with work_ as the current folder, which is where the outputs land when no -C is given.
  d88test::ProgramResult Quorlin(const std::vector<std::string>& args,
                                 const d88test::RunOptions& options = {}) {
    return d88test::RunProgram(QUORLIN_BINARY, args, work_.path(), options);
  }
  // Has the same current folder as Quorlin(), so a relative path means the same file to both
  // programs.
  d88test::ProgramResult D88Info(const std::vector<std::string>& args) {
    return d88test::RunProgram(D88INFO_BINARY, args, work_.path());
  }
  // Writes `bytes` as the image and returns its path.
  std::string Image(const Bytes& bytes, const std::string& name = "image.d88") {
    // Calls that leave the name out write to the same path, each replacing the image before it; a
    // test that needs several images at once must name them.
    const std::string path = input_.File(name);
    EXPECT_TRUE(d88test::WriteFile(path, bytes));
    return path;
  }
  // An ASSERT that fails here leaves Put alone, not the test that called it.
  void Put(const std::map<std::string, Bytes>& files) {
    for (const auto& [name, bytes] : files)
      ASSERT_TRUE(d88test::WriteFile(work_.File(name), bytes));
  }
  // Takes in whatever lies in work_, so a test that also keeps an image there must ask for outputs
  // by name instead of comparing the whole map.
  std::map<std::string, Bytes> Outputs() const { return d88test::DirectoryContents(work_.path()); }

  // A copy of quorlin that user 65534 may run, with the input readable.
  std::string UnprivilegedCopy() {
    // The other user needs search permission on the folder as well as read permission on the
    // files. The loop reaches just the files present now, so images must be written before this is
    // called.
    EXPECT_EQ(chmod(input_.path().c_str(), 0755), 0);
    for (const auto& [name, bytes] : d88test::DirectoryContents(input_.path())) {
      EXPECT_EQ(chmod(input_.File(name).c_str(), 0644), 0);
    }
    // Copied after the loop, which would have given the program mode 0644 as well; it needs the
    // execute bit for everyone.
    const std::string program = input_.File("quorlin");
    EXPECT_TRUE(d88test::WriteFile(program, d88test::ReadFile(QUORLIN_BINARY)));
    EXPECT_EQ(chmod(program.c_str(), 0755), 0);
    return program;
  }

  // Holds the images and, for the tests that run as another user, the copy of the program.
  d88test::TempDir input_;
  // The current folder of the runs, and the place Outputs() and Put() work on.
  d88test::TempDir work_;
};

TEST_F(RightDiskTest, FillerIsSaidAndADiskOfFillerWritesNothing) {
  // Status 1 stands for a run that writes nothing, and the loop branches on it: earlier outputs
  // are put in place first, no progress lines are expected, and the filler lines are taken from a
  // second run with --force.
  struct Case {
    const char* what;
    Bytes image;
    int status;
    std::string err;  // IMAGE stands for the image's path
    // Where the run writes nothing these are the earlier outputs, still untouched.
    std::map<std::string, Bytes> outputs;
    int infoStatus;
    std::string infoEnd;  // d88info's answer, right before the outputs
  };
  // MUS21 (track 52, R 1-11) lacks R 11; its other sectors are zeros, and
  // the zero fill of R 11 is no part of what was found. MUS00 to MUS04 hold
  // data: this is the disk.
  auto track52 = FillerTrack(52, 0x00);
  // The sectors stand in order of R, so index 10 is R 11. Eleven sectors of 256 bytes make MUS21's
  // 2816 bytes, and the ten left make 2560.
  track52.erase(track52.begin() + 10);
  std::string partlyFound;
  auto partlyOutputs = FillerOutputs({0, 14, 15, 48}, 0x00);
  for (const auto& output : kExpectedOutputs) {
    // DEMO's data on tracks 14 and 15 is listed under track 14, so 15 needs no test here. VOICE,
    // DEMO and MUS00 to MUS04 drop out, and 24 less 7 leaves the 17 filler outputs of the expected
    // answer.
    if (output.track == 0 || output.track == 14 || output.track == 48) continue;
    const int found = std::string(output.name) == "MUS21" ? 2560 : output.bytes;
    partlyFound += FillerLine(output.name, found, output.bytes, 0x00);
  }
  // stderr is compared as one exact string, so the shortfall has to stand after the filler lines,
  // as quorlin prints it.
  partlyFound += d88test::ShortfallLine("MUS21", 2560, 2816);
  const auto earlier = CompleteOutputs();
  for (const Case& c : {
           Case{"data everywhere", d88test::SampleImage().Build(), 0, "", CompleteOutputs(), 0,
                "all 24 outputs complete\n"},
           Case{"every output 0xE5", FillerImage({}).Build(), 1,
                "quorlin: IMAGE: no output holds data in the image, only filler bytes; nothing "
                "written (--force writes them)\n",
                earlier, 1,
                "all 24 outputs complete, 24 of them only filler\nquorlin would write nothing: no "
                "output holds data in the image, only filler bytes\n"},
           Case{"data in DEMO and VOICE only", FillerImage({0, 14, 15}).Build(), 1,
                "quorlin: IMAGE: " + kAnotherDisk + "; nothing written (--force writes them)\n",
                earlier, 1,
                "all 24 outputs complete, 22 of them only filler\nquorlin would write nothing: " +
                    kAnotherDisk + "\n"},
           Case{"zeros, MUS21 found in part",
                FillerImage({0, 14, 15, 48}, 0x00).Track(52, track52).Build(), 2, partlyFound,
                partlyOutputs, 2, "1 of 24 outputs incomplete, 17 only filler\n"},
       }) {
    SCOPED_TRACE(c.what);
    // A run that writes nothing leaves the outputs of a good run as they are.
    for (const auto& [name, bytes] : Outputs()) unlink(work_.File(name).c_str());
    // The other cases start in an empty folder: data left by the case before would be kept rather
    // than replaced by filler, adding lines and changing the status.
    if (c.status == 1) Put(earlier);
    const std::string image = Image(c.image);
    std::string err = c.err;
    // A disk refused says where to look.
    if (err.find("(--force writes them)\n") != std::string::npos)
      err += d88test::LookLine("IMAGE", "IMAGE");
    // The search begins again at the start after each replacement, so it ends only because the
    // path itself does not contain IMAGE in capitals.
    for (size_t at; (at = err.find("IMAGE")) != std::string::npos;) err.replace(at, 5, image);
    const auto result = Quorlin({image});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.status == 1 ? "" : AllProgressLines());
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(Outputs(), c.outputs);

    const auto info = D88Info({image});
    EXPECT_EQ(info.status, c.infoStatus);
    // The + 1 keeps the newline that ends the answer, as infoEnd has it. Without the heading,
    // find() returns npos, npos + 1 wraps to 0 and the answer is empty, which the size check below
    // then reports.
    const std::string answer =
        info.out.substr(0, info.out.find("\n\nquorlin outputs from image 0:\n") + 1);
    // Must come before the subtraction below, which is unsigned and would wrap on an answer
    // shorter than infoEnd.
    ASSERT_GE(answer.size(), c.infoEnd.size());
    EXPECT_EQ(answer.substr(answer.size() - c.infoEnd.size()), c.infoEnd) << info.out;
    // d88info's notes are quorlin's lines, in the same words: the lines of
    // --force where quorlin writes nothing. A note said once for several
    // outputs counts for each of them: the rows that carry its mark.
    size_t notes = 0;
    for (size_t at = 0; (at = info.out.find(": filler, perhaps", at)) != std::string::npos; ++at) {
      ++notes;
    }
    // A line that starts with the mark is the shared note itself: it was counted once above, is
    // taken off here, and its marked rows are added next. One note for 22 rows gives 1 - 1 + 22 =
    // 22. The count is unsigned, but a wrap on the way cancels out in the sum.
    for (size_t at = 0; (at = info.out.find("\n*", at)) != std::string::npos; ++at) --notes;
    for (size_t at = 0; (at = info.out.find("  *", at)) != std::string::npos; ++at) ++notes;
    // A refused run prints no filler lines, so they come from a forced one. It has to follow the
    // check of the outputs above, since it may write into work_.
    const std::string said = c.status == 1 ? Quorlin({"--force", image}).err : err;
    size_t lines = 0;
    for (size_t at = 0; (at = said.find(": filler, perhaps", at)) != std::string::npos; ++at)
      ++lines;
    EXPECT_EQ(notes, lines);
  }
}

// A disk as another machine formats it: every track 0xE5 but those in
// `withData` (its boot sectors, its directory), which hold data.
ImageBuilder FormattedImage(const std::set<int>& withData) {
  ImageBuilder image = d88test::SampleImage();
  // Goes over all 80 tracks, not just those quorlin reads, so nothing of the sample is left
  // outside `withData`.
  for (int track = 0; track < 80; ++track) {
    if (withData.count(track) == 0) image.Track(track, FillerTrack(track, 0xE5));
  }
  return image;
}

// The outputs of an image whose outputs `withData` hold their data and
// every other output 0xE5, and quorlin's filler lines for those.
std::map<std::string, Bytes> OutputsWithData(const std::set<std::string>& withData) {
  // Chosen by output name and not by track, because one track can carry both kinds: MUS00 may hold
  // data while the other outputs of track 48 are filler.
  auto outputs = CompleteOutputs();
  for (const auto& output : kExpectedOutputs) {
    if (withData.count(output.name) == 0) outputs[output.name].assign(output.bytes, 0xE5);
  }
  return outputs;
}
// The set names the outputs that get no line, so naming all 24 gives an empty string. The lines
// come in the order of kExpectedOutputs, which must be the order quorlin reports in, as stderr is
// compared exactly.
std::string FillerLines(const std::set<std::string>& withData) {
  std::string lines;
  for (const auto& output : kExpectedOutputs) {
    if (withData.count(output.name) == 0) {
      lines += FillerLine(output.name, output.bytes, output.bytes, 0xE5);
    }
  }
  return lines;
}

// Data on tracks 0, 3, 14 and 15 does not make it the right disk; what counts is tracks 48 to 52.
// One music block with data there, a sector flagged as badly read, or the tracks missing
// altogether is enough for the outputs to be written.
TEST_F(RightDiskTest, AnotherDiskWritesNothingUnlessForced) {
  // All outputs but DEMO and VOICE. MUS20 lies on track 3, away from the other blocks, so the
  // image that goes with this set keeps track 3 too.
  const std::set<std::string> music = {"MUS00", "MUS01", "MUS02", "MUS03", "MUS04", "MUS05",
                                       "MUS06", "MUS07", "MUS08", "MUS09", "MUS10", "MUS11",
                                       "MUS12", "MUS13", "MUS14", "MUS15", "MUS16", "MUS17",
                                       "MUS18", "MUS19", "MUS20", "MUS21"};
  // Track 48 formatted but for MUS00's three sectors, R 1 to 3.
  auto mus00Only = FillerTrack(48, 0xE5);
  // Three sectors of 256 bytes are the whole 768 bytes of MUS00, with the pattern
  // CompleteOutputs() expects there.
  for (int r = 1; r <= 3; ++r) mus00Only[r - 1].data = d88test::PatternData(48, r, 256);
  // Track 48 formatted, R 1 flagged with a data CRC error.
  auto flagged = FillerTrack(48, 0xE5);
  // The bytes stay 0xE5 and only the status changes, so the case shows that doubt about a single
  // sector is enough to keep quorlin from refusing the disk.
  flagged[0].status = 0xB0;
  std::string flaggedLines = FillerLines({"VOICE", "MUS20"});
  // The sector's own line stands before the filler line of the output it belongs to, so it is
  // inserted there and not added at the end.
  flaggedLines.insert(flaggedLines.find("quorlin: MUS00: "),
                      "quorlin: MUS00: C 24 H 0 R 1 N 1, track 48: data CRC error (status 0xB0); "
                      "its bytes may be wrong\n");
  // Bytes that were never found are not filler. These outputs get a shortfall line with 0 bytes
  // found in place of a filler line, and their files are zeros of full length.
  ImageBuilder musicAbsent = FormattedImage({0, 3, 14, 15});
  std::string absentLines;
  auto absentOutputs = OutputsWithData({"DEMO", "VOICE", "MUS20"});
  for (const auto& output : kExpectedOutputs) {
    if (output.track < 48) continue;
    // Outputs share tracks (MUS00 to MUS04 are all on 48), so the same track is asked to be
    // removed more than once.
    musicAbsent.RemoveTrack(output.track);
    absentLines += d88test::ShortfallLine(output.name, 0, output.bytes);
    absentOutputs[output.name].assign(output.bytes, 0x00);
  }
  struct Case {
    const char* what;
    ImageBuilder image;
    std::set<std::string> withData;  // the outputs that hold data
    int status;                      // 1: nothing written
    std::string lines;               // without --force, when written
    // Left empty for status 1, where the folder is compared with the earlier outputs, and after
    // --force with OutputsWithData().
    std::map<std::string, Bytes> outputs;
  };
  for (const Case& c : {
           Case{"data on tracks 0 and 3", FormattedImage({0, 3}), {"VOICE", "MUS20"}, 1, "", {}},
           Case{"data on tracks 0, 3, 14 and 15",
                FormattedImage({0, 3, 14, 15}),
                {"DEMO", "VOICE", "MUS20"},
                1,
                "",
                {}},
           Case{"and in MUS00",
                FormattedImage({0, 3, 14, 15}).Track(48, mus00Only),
                {"DEMO", "VOICE", "MUS20", "MUS00"},
                0,
                FillerLines({"DEMO", "VOICE", "MUS20", "MUS00"}),
                OutputsWithData({"DEMO", "VOICE", "MUS20", "MUS00"})},
           Case{"every music block, DEMO and VOICE 0xE5", FormattedImage({3, 48, 49, 50, 51, 52}),
                music, 0, FillerLines(music), OutputsWithData(music)},
           Case{"the music tracks absent",
                musicAbsent,
                {"DEMO", "VOICE", "MUS20"},
                2,
                FillerLines({"DEMO",  "VOICE", "MUS20", "MUS00", "MUS01", "MUS02",
                             "MUS03", "MUS04", "MUS05", "MUS06", "MUS07", "MUS08",
                             "MUS09", "MUS10", "MUS11", "MUS12", "MUS13", "MUS14",
                             "MUS15", "MUS16", "MUS17", "MUS18", "MUS19", "MUS21"}) +
                    absentLines,
                absentOutputs},
           Case{"a flagged sector of filler in a music block",
                FormattedImage({0, 3}).Track(48, flagged),
                {"VOICE", "MUS20"},
                0,
                flaggedLines,
                OutputsWithData({"VOICE", "MUS20"})},
       }) {
    SCOPED_TRACE(c.what);
    const std::string image = Image(c.image.Build());
    const auto earlier = CompleteOutputs();
    // Starts every case from an empty folder; data left by the last one would be kept against
    // filler and show up as extra lines.
    for (const auto& [name, bytes] : Outputs()) unlink(work_.File(name).c_str());
    if (c.status == 1) Put(earlier);
    const auto result = Quorlin({image});
    EXPECT_EQ(result.status, c.status);
    const auto info = D88Info({image});
    const auto json = D88Info({"--json", image});
    if (c.status != 1) {
      // The disk, or a read of it gone wrong: written as ever.
      EXPECT_EQ(result.out, AllProgressLines());
      EXPECT_EQ(result.err, c.lines);
      EXPECT_EQ(Outputs(), c.outputs);
      // d88info must not announce a refusal that quorlin does not make, and its exit status has to
      // agree as well.
      EXPECT_EQ(info.out.find("quorlin would write nothing"), std::string::npos);
      EXPECT_EQ(info.status, c.status);
      continue;
    }
    // Another disk: nothing written, one line, the outputs already there kept.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quorlin: " + image + ": " + kAnotherDisk +
                              "; nothing written (--force writes them)\n" +
                              d88test::LookLine(image, image));
    EXPECT_EQ(Outputs(), earlier);
    EXPECT_EQ(info.status, 1);
    // The first case holds data in VOICE and MUS20, so 24 - 2 gives "22 of them only filler"; the
    // second adds DEMO and gives 21.
    const std::string summary = "all 24 outputs complete, " +
                                std::to_string(24 - c.withData.size()) + " of them only filler\n";
    EXPECT_NE(info.out.find(summary + "quorlin would write nothing: " + kAnotherDisk + "\n"),
              std::string::npos)
        << info.out;
    EXPECT_EQ(json.status, 1);
    // "why" is the bare reason and "says" the same reason with the ending quorlin puts on stderr,
    // so a change to either text shows here.
    EXPECT_NE(json.out.find("\"quorlin\":{\"exitStatus\":1,\"writesNothing\":true,\"why\":\"" +
                            kAnotherDisk + "\",\"says\":\"" + kAnotherDisk +
                            "; nothing written (--force writes them)\","),
              std::string::npos)
        << json.out;

    // --force writes them as an image of data is written: in an empty
    // folder, then over outputs that hold data, which filler never replaces.
    for (const auto& [name, bytes] : Outputs()) unlink(work_.File(name).c_str());
    const auto forced = Quorlin({"--force", image});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.out, AllProgressLines());
    EXPECT_EQ(forced.err, FillerLines(c.withData));
    EXPECT_EQ(Outputs(), OutputsWithData(c.withData));
    Put(earlier);
    // The short form, placed after the image, has to work like --force before it.
    const auto over = Quorlin({image, "-f"});
    EXPECT_EQ(over.status, 2);
    std::string kept;
    for (const auto& output : kExpectedOutputs) {
      // An output that holds data is written even over an existing file. The bytes are the same as
      // those already there, so the whole folder still equals `earlier` at the end.
      if (c.withData.count(output.name) > 0) continue;
      // Each refusal to replace comes right after the filler line of the same output, not gathered
      // at the end.
      kept += FillerLine(output.name, output.bytes, output.bytes, 0xE5) +
              "quorlin: " + output.name + ": the existing file holds data; it is kept\n";
    }
    EXPECT_EQ(over.err, kept);
    EXPECT_EQ(Outputs(), earlier);
  }
}

TEST_F(RightDiskTest, NoOtherImageWithMoreDataChangesNothing) {
  // Track 3's outputs only filler in both images: the cut is whole, and no
  // image is pointed to.
  const Bytes image = d88test::SampleImage().Track(3, d88test::FillerTrack(3, 0xE5)).Build();
  // MUS20 is the output on track 3, so both images hold data for 23 of the 24 outputs, and --image
  // 1 would gain nothing.
  const std::string two = Image(d88test::Concat(image, image));
  const auto result = Quorlin({two});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("try --image"), std::string::npos) << result.err;
  EXPECT_EQ(Outputs().size(), 24u);
}

TEST_F(RightDiskTest, AnotherDiskPointsToTheImageAndMergesAsOne) {
  const Bytes another = FormattedImage({0, 3}).Build();
  // The end of the refusal, the same for a single file and for a merge; the path in front of it
  // differs.
  const std::string line = ": " + kAnotherDisk + "; nothing written (--force writes them)\n";
  // A second image holding the data: the hint follows the line.
  const std::string two = Image(d88test::Concat(another, d88test::SampleImage().Build()));
  auto result = Quorlin({two});
  EXPECT_EQ(result.status, 1);
  // With a better image in the file, the hint takes the place of the line that points to d88info.
  EXPECT_EQ(result.err, "quorlin: " + two + line + "quorlin: " + two +
                            ": image 1 holds data for 24 of the 24 outputs (try --image 1)\n");
  EXPECT_TRUE(Outputs().empty());
  EXPECT_EQ(Quorlin({"--image", "1", two}).status, 0);
  // The run with --image 1 filled the folder; it must be empty again for the merge's check that
  // nothing was written to mean anything.
  for (const auto& [name, bytes] : Outputs()) unlink(work_.File(name).c_str());

  // Two dumps of it merged: the verdict is on the merged outputs.
  const std::string first = Image(another, "first.d88");
  // The second dump adds data on track 14, part of DEMO, but none on tracks 48 to 52, so the
  // merged disk is still refused.
  const std::string second = Image(FormattedImage({0, 3, 14}).Build(), "second.d88");
  result = Quorlin({"--merge", first, second});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // A merge is refused under the name of its first file, while the line on where to look repeats
  // both files.
  EXPECT_EQ(result.err, "quorlin: " + first + line +
                            d88test::LookLine(first, "--merge " + first + " " + second));
  EXPECT_TRUE(Outputs().empty());
  const auto info = D88Info({"--merge", first, second});
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.out.find("\nquorlin would write nothing: " + kAnotherDisk + "\n"),
            std::string::npos)
      << info.out;
  // Each merged output of filler says so, over all its sectors.
  const auto json = D88Info({"--json", "--merge", first, second});
  // Slots 0 to 2 are three sectors, and 3 x 256 gives the 768 bytes of the text.
  EXPECT_NE(json.out.find("{\"kind\":\"filler\",\"firstSlot\":0,\"lastSlot\":2,\"text\":\"all 768 "
                          "bytes are 0xE5"),
            std::string::npos);
  result = Quorlin({"--merge", "--force", first, second});
  EXPECT_EQ(result.status, 2);  // the dumps differ on track 14: a conflict
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(Outputs().size(), 24u);
}

TEST_F(RightDiskTest, ARefusedDiskSaysWhereToLook) {
  QUORLIN_SKIP_ON_WINDOWS("names with * and a quote, and a POSIX shell's quoting of them");
  // A disk of filler, under names a shell would read otherwise: the last
  // line gives the d88info of the same run, each name quoted where needed.
  const Bytes filler = FillerImage({}).Build();
  const std::string refused =
      ": no output holds data in the image, only filler bytes; nothing written (--force writes "
      "them)\n";
  const std::string plain = Image(filler, "plain.d88");
  // Holds both a space and an apostrophe. Inside single quotes a POSIX shell cannot escape an
  // apostrophe, so the quotes are closed, \' is written, and they are opened again: it's becomes
  // 'it'\''s'.
  const std::string spaced = Image(filler, "it's a disk.d88");
  const std::string dashed = Image(filler, "-x.d88");
  const std::string shell = Image(filler, "$(x)*.d88");
  const std::string two = Image(d88test::Concat(filler, filler), "two.d88");
  struct Case {
    std::vector<std::string> args;
    std::string first;      // the path its lines name
    // Where the name needs quoting, File() is given the text already escaped. It only builds the
    // path to compare with; no file of that name exists.
    std::string arguments;  // d88info's, as the line writes them
  };
  for (const Case& c : std::vector<Case>{
           {{plain}, plain, plain},
           {{spaced}, spaced, "'" + input_.File("it'\\''s a disk.d88") + "'"},
           {{"--", "-x.d88"}, "-x.d88", "-- -x.d88"},
           {{shell}, shell, "'" + shell + "'"},
           {{"--image", "1", two}, two, "--image 1 " + two},
           {{"--merge", plain, spaced},
            plain,
            "--merge " + plain + " '" + input_.File("it'\\''s a disk.d88") + "'"},
       }) {
    SCOPED_TRACE(c.arguments);
    // Runs in input_ and not through Quorlin(), so that the relative name -x.d88 finds its file.
    // The runs are all refused, so no outputs end up among the images.
    const auto result = d88test::RunProgram(QUORLIN_BINARY, c.args, input_.path());
    EXPECT_EQ(result.status, 1);
    // Last, after the refusal (a merge's two same dumps said before).
    const std::string ending =
        "quorlin: " + c.first + refused + d88test::LookLine(c.first, c.arguments);
    // Keeps the unsigned subtraction below from wrapping when stderr is shorter than the expected
    // ending.
    ASSERT_GE(result.err.size(), ending.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - ending.size()), ending);
  }
  // What d88info is pointed to shows the same image.
  const auto shown = D88Info({"--image", "1", two});
  EXPECT_NE(shown.out.find("quorlin would write nothing: no output holds data"), std::string::npos);
  // Nothing found at all, or no image: nothing to look at there.
  const std::string empty = Image(Bytes(3000, 0), "zeros.d88");
  const auto none = Quorlin({empty});
  EXPECT_EQ(none.err.find("d88info"), std::string::npos) << none.err;
  // The image named like an option was given as a relative path in the folder the program ran in,
  // and must come through unchanged.
  EXPECT_EQ(d88test::ReadFile(dashed), filler);
}

TEST_F(RightDiskTest, FillerNeverReplacesAFileThatHoldsData) {
  // VOICE holds data; DEMO (8,192 bytes) and every MUS block are 0xE5.
  const std::string image = Image(FillerImage({0}).Build());
  const Bytes filler(8192, 0xE5);
  // 8,191 zeros and one more byte make 8,192, the length of DEMO. The one different byte is the
  // last, so a check that stopped early would take the file for filler.
  Bytes lastByteDiffers(8191, 0x00);
  lastByteDiffers.push_back(0x01);
  const std::string kept = "quorlin: DEMO: the existing file holds data; it is kept\n";
  // Another disk, by its music blocks: --force writes it all the same, but
  // filler never takes the place of data.
  struct Case {
    const char* what;
    Bytes existing;
    // Decides the extra line, the exit status (2 or 0) and the final contents. A file gives way to
    // filler when it is empty, or holds one repeated value and is no longer than the output: 8,192
    // bytes of 0x41 are replaced, 8,193 zeros are kept.
    bool keptAsItWas;
  };
  for (const Case& c : {
           Case{"real data", d88test::StandardRunData(14, 1, 8192), true},
           Case{"8,191 zeros and one 0x01", lastByteDiffers, true},
           Case{"one value, longer than the output", Bytes(8193, 0x00), true},
           Case{"one value", Bytes(8192, 0x41), false},
           Case{"one byte", Bytes(1, 0x42), false},
           Case{"empty", Bytes(), false},
       }) {
    SCOPED_TRACE(c.what);
    // Only DEMO is set again for each case. What the last run left of the other outputs is filler,
    // or VOICE's own data, and is replaced without a further line.
    Put({{"DEMO", c.existing}});
    const auto result = Quorlin({"--force", image});
    std::string err = FillerLine("DEMO", 8192, 8192, 0xE5) + (c.keptAsItWas ? kept : "");
    for (const auto& output : kExpectedOutputs) {
      // Track 0 is VOICE, which holds data, and DEMO on track 14 already has its line at the
      // front.
      if (output.track != 0 && output.track != 14) {
        err += FillerLine(output.name, output.bytes, output.bytes, 0xE5);
      }
    }
    EXPECT_EQ(result.status, c.keptAsItWas ? 2 : 0);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(d88test::ReadFile(work_.File("DEMO")), c.keptAsItWas ? c.existing : filler);
  }
}

TEST_F(RightDiskTest, AnExistingFileThatCannotBeLookedAtIsKept) {
  QUORLIN_SKIP_ON_WINDOWS("the test runs the program as another user");
  const std::string image = Image(FillerImage({0}).Build());
  // Has to follow Image(), since it opens up the files that are in input_ at the time of the call.
  const std::string program = UnprivilegedCopy();
  // The other user must be able to create the remaining outputs here, so that what is refused is
  // MUS00 and not the folder.
  ASSERT_EQ(chmod(work_.path().c_str(), 0777), 0);
  const Bytes data = d88test::StandardRunData(48, 1, 768);
  struct Case {
    const char* what;
    // The last octal digit is what counts for the other user: 4 lets it read and not write, 2 lets
    // it write and not read. In the second case the file could be overwritten, but its contents
    // cannot be checked first, so it is kept.
    mode_t mode;
    std::string line;
  };
  for (const Case& c : {
           Case{"read-only, holding data", 0444,
                "quorlin: cannot write MUS00: Permission denied\n"},
           Case{"writable, not readable", 0222,
                "quorlin: MUS00: cannot read the existing file: Permission denied; it is kept\n"},
       }) {
    SCOPED_TRACE(c.what);
    const std::string name = work_.File("MUS00");
    unlink(name.c_str());
    Put({{"MUS00", data}});
    ASSERT_EQ(chmod(name.c_str(), c.mode), 0);
    d88test::RunOptions options;
    options.unprivileged = true;
    const auto result = d88test::RunProgram(program, {"-f", image}, work_.path(), options);
    EXPECT_EQ(result.status, 2);
    const std::string filler = FillerLine("MUS00", 768, 768, 0xE5);
    // The run also reports the other outputs, so the test looks up MUS00's filler line and
    // compares just the text that directly follows it.
    const size_t at = result.err.find(filler);
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(result.err.substr(at + filler.size(), c.line.size()), c.line);
    // Mode 0222 gives the owner no read permission either, so it is reset before the file is read
    // back.
    ASSERT_EQ(chmod(name.c_str(), 0644), 0);
    EXPECT_EQ(d88test::ReadFile(name), data);
  }
}

TEST_F(RightDiskTest, ImageOptionCutsAnyImageAndTheLastLinePointsToTheData) {
  const Bytes withData = d88test::SampleImage().Build();
  const Bytes filler = FillerImage({}).Build();
  const std::string one = Image(withData, "one.d88");
  const std::string dataSecond = Image(d88test::Concat(filler, withData), "second.d88");
  const std::string dataFirst = Image(d88test::Concat(withData, filler), "first.d88");
  // Images 1 and 2 hold equally much data, and the hint is expected to name the lower number.
  const std::string tied =
      Image(d88test::Concat(d88test::Concat(filler, withData), withData), "tied.d88");
  const std::string empty = Image({}, "empty.d88");
  const std::string noData =
      ": no output holds data in the image, only filler bytes; nothing "
      "written (--force writes them)\n";
  // Both the image number and the option to type come from `image`, so they cannot differ in the
  // expected line.
  auto hint = [](const std::string& path, int image) {
    return "quorlin: " + path + ": image " + std::to_string(image) +
           " holds data for 24 of the 24 outputs (try --image " + std::to_string(image) + ")\n";
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    bool writes;
  };
  // The option may stand on either side of the file, with its number apart or after "=", and 01
  // counts as 1. A number past the last image is refused with the range that exists: two images
  // give 0 to 1.
  for (const Case& c : {
           Case{{dataSecond}, 1, "quorlin: " + dataSecond + noData + hint(dataSecond, 1), false},
           Case{{"--image", "1", dataSecond}, 0, "", true},
           Case{{dataSecond, "--image=01"}, 0, "", true},
           Case{{"--image", "2", dataSecond},
                1,
                "quorlin: " + dataSecond +
                    ": no image 2 in the file; its images are numbered 0 to 1\n",
                false},
           Case{{dataFirst}, 0, "", true},
           Case{{"--image", "1", dataFirst},
                1,
                "quorlin: " + dataFirst + noData + hint(dataFirst, 0),
                false},
           Case{{tied}, 1, "quorlin: " + tied + noData + hint(tied, 1), false},
           Case{{"--image", "0", empty},
                1,
                "quorlin: " + empty + ": no disk image in the file\n",
                false},
       }) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    // Some cases write and others must not, so the folder is emptied first; otherwise an earlier
    // case's files would be taken for this one's.
    for (const auto& [name, bytes] : Outputs()) unlink(work_.File(name).c_str());
    const auto result = Quorlin(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.writes ? AllProgressLines() : "");
    EXPECT_EQ(result.err, c.err);
    // The outputs of an image are those of a file holding it alone.
    const std::map<std::string, Bytes> none;
    EXPECT_EQ(Outputs(), c.writes ? CompleteOutputs() : none);
  }
  // d88info reports on the image asked for, and counts every image's data.
  const auto info = D88Info({"--image", "1", dataSecond});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("\nquorlin outputs from image 1:\n"), std::string::npos);
  // The table covers both images though image 1 was asked for: 0 outputs with data in image 0 and
  // 24 in image 1.
  EXPECT_NE(info.out.find("  complete\n\noutputs complete and holding data, by "
                          "image:\nimage  outputs\n    0        0\n    1       24\n"),
            std::string::npos)
      << info.out;
  // Without the option the report is on image 0, which is all filler here, so the status is 1.
  EXPECT_EQ(D88Info({dataSecond}).status, 1);
  const auto json = D88Info({"--json", "--image=1", dataSecond});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"image\":1,"), std::string::npos);
  EXPECT_NE(json.out.find("\"outputsWithData\":0,"), std::string::npos);
  EXPECT_NE(json.out.find("\"outputsWithData\":24,"), std::string::npos);
  const auto noImage2 = D88Info({"--image", "2", dataSecond});
  EXPECT_EQ(noImage2.status, 1);
  EXPECT_NE(noImage2.out.find(
                "\nquorlin would write nothing: no image 2 in the file; its images are numbered 0 "
                "to 1\n"),
            std::string::npos);
  (void)one;
}

TEST_F(RightDiskTest, DirectoryOptionWritesIntoAnotherFolder) {
  const std::string image = Image(d88test::SampleImage().Build());
  const d88test::TempDir other;
  // A relative DIR is taken from where quorlin starts, the image too.
  auto result = Quorlin({"-C", other.path(), image});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(d88test::DirectoryContents(other.path()), CompleteOutputs());
  EXPECT_TRUE(Outputs().empty());

  ASSERT_EQ(mkdir(work_.File("out").c_str(), 0755), 0);
  ASSERT_TRUE(d88test::WriteFile(work_.File("game.d88"), d88test::SampleImage().Build()));
  // Here the value is joined to the option and relative. game.d88 lies in work_ and not in out, so
  // the run succeeds only if the image's path is not taken from DIR.
  result = Quorlin({"game.d88", "-Cout"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(d88test::DirectoryContents(work_.File("out")), CompleteOutputs());

  // The image inside DIR, under an output's name, is left alone there.
  const d88test::TempDir inside;
  // The image carries the name of an output, so writing MUS21 would destroy the file being read.
  // That one output is refused with status 2 and the other 23 are written.
  ASSERT_TRUE(d88test::WriteFile(inside.File("MUS21"), d88test::SampleImage().Build()));
  result = Quorlin({"-C", inside.path(), inside.File("MUS21")});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "quorlin: cannot write MUS21: Is the image being read\n");
  auto expected = CompleteOutputs();
  expected["MUS21"] = d88test::SampleImage().Build();
  EXPECT_EQ(d88test::DirectoryContents(inside.path()), expected);

  // DIR missing, or a file: nothing written anywhere.
  for (const auto& [dir, reason] : std::vector<std::pair<std::string, std::string>>{
           {input_.File("missing"), "No such file or directory"}, {image, "Not a directory"}}) {
    SCOPED_TRACE(dir);
    result = Quorlin({"-C", dir, image});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(d88test::MessagesMatch(
        result.err,
        "quorlin: cannot write into " + dir + ": " + d88test::SystemReason(reason.c_str()) + "\n"))
        << result.err;
  }
  // game.d88 and the folder out are still in work_, so the check asks for an output by name
  // instead of for an empty folder.
  EXPECT_EQ(Outputs().count("DEMO"), 0u);
}

TEST_F(RightDiskTest, DirectoryOptionIntoAReadOnlyFolder) {
  QUORLIN_SKIP_ON_WINDOWS("the test runs the program as another user");
  const std::string image = Image(d88test::SampleImage().Build());
  const std::string program = UnprivilegedCopy();
  const d88test::TempDir readOnly;
  // Names in the folder can be looked up and read, but no file can be created in it.
  ASSERT_EQ(chmod(readOnly.path().c_str(), 0555), 0);
  d88test::RunOptions options;
  options.unprivileged = true;
  const auto result =
      d88test::RunProgram(program, {"-C", readOnly.path(), image}, work_.path(), options);
  std::string err;
  // One failure does not end the run: every output is tried and gets its own line, the progress
  // lines are complete, and the status is 2.
  for (const auto& output : kExpectedOutputs) {
    err += std::string("quorlin: cannot write ") + output.name + ": Permission denied\n";
  }
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, AllProgressLines());
  EXPECT_EQ(result.err, err);
  EXPECT_TRUE(d88test::DirectoryContents(readOnly.path()).empty());

  // A folder whose names cannot even be looked at: each output says so.
  const d88test::TempDir unsearchable;
  // Without the execute bit no name inside can be looked up, so even the check for an existing
  // file fails. The lines expected are still the plain ones for a file that cannot be written.
  ASSERT_EQ(chmod(unsearchable.path().c_str(), 0666), 0);
  const auto blind =
      d88test::RunProgram(program, {"-C", unsearchable.path(), image}, work_.path(), options);
  EXPECT_EQ(blind.status, 2);
  EXPECT_EQ(blind.err, err);
  // Search permission has to come back before the contents can be listed.
  ASSERT_EQ(chmod(unsearchable.path().c_str(), 0700), 0);
  EXPECT_TRUE(d88test::DirectoryContents(unsearchable.path()).empty());
}

TEST_F(RightDiskTest, OptionsAsUsersTypeThem) {
  // The images lie in work_ itself, so the cases can use bare names. Files called "-x" and "-"
  // really exist, so "-x" is refused for being read as an option and not for want of a file, while
  // "--", "./-x" and "-" reach them.
  ASSERT_TRUE(d88test::WriteFile(work_.File("game.d88"), d88test::SampleImage().Build()));
  ASSERT_TRUE(d88test::WriteFile(work_.File("-x"), d88test::SampleImage().Build()));
  ASSERT_TRUE(d88test::WriteFile(work_.File("-"), d88test::SampleImage().Build()));
  // These bytes are expected on stderr ahead of the "cannot open" lines below, and in none of the
  // other messages.
  const std::string opens =
      "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
      "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // "" when every output is written
  };
  // The rules the table fixes: the image number is one or two digits up to 63, without a sign; the
  // first error on the line is the one reported; the last --image wins, so 1 followed by 0 cuts
  // image 0; after "--" everything is a file name; and a control character in an argument is shown
  // escaped.
  for (const Case& c : std::vector<Case>{
           {{"-x", "game.d88"}, 1, "quorlin: unknown option: -x\n" + std::string(kUsage)},
           {{"game.d88", "--imag"}, 1, "quorlin: unknown option: --imag\n" + std::string(kUsage)},
           {{"-\x1b[2J", "game.d88"},
            1,
            "quorlin: unknown option: -\\x1B[2J\n" + std::string(kUsage)},
           {{"--image", "64", "game.d88"},
            1,
            "quorlin: --image needs a number from 0 to 63: 64\n" + std::string(kUsage)},
           {{"--image=+1", "game.d88"},
            1,
            "quorlin: --image needs a number from 0 to 63: +1\n" + std::string(kUsage)},
           {{"--image", "-1", "game.d88"},
            1,
            "quorlin: --image needs a number from 0 to 63: -1\n" + std::string(kUsage)},
           {{"--image=007", "game.d88"},
            1,
            "quorlin: --image needs a number from 0 to 63: 007\n" + std::string(kUsage)},
           {{"game.d88", "--image"},
            1,
            "quorlin: --image needs a number from 0 to 63\n" + std::string(kUsage)},
           {{"--image=", "game.d88"},
            1,
            "quorlin: --image needs a number from 0 to 63\n" + std::string(kUsage)},
           {{"game.d88", "-C"}, 1, "quorlin: -C needs a directory\n" + std::string(kUsage)},
           {{"-C", "", "game.d88"}, 1, "quorlin: -C needs a directory\n" + std::string(kUsage)},
           {{"-x", "--image", "99", "game.d88"},
            1,
            "quorlin: unknown option: -x\n" + std::string(kUsage)},
           {{"--image", "9", "game.d88"},
            1,
            "quorlin: game.d88: no image 9 in the file; it holds one image, image 0\n"},
           {{"game.d88", "game.d88"},
            1,
            "quorlin: several files given; to merge dumps of one disk, add --merge\n" +
                std::string(kUsage)},
           {{}, 1, kUsage},
           {{"--image", "0"}, 1, kUsage},
           {{"--", "-x"}, 0, ""},
           {{"./-x"}, 0, ""},
           {{"-"}, 0, ""},
           {{"--", "--image"},
            1,
            opens + "quorlin: cannot open --image: " +
                d88test::SystemReason("No such file or directory") + "\n"},
           {{"--image", "1", "--image=0", "game.d88"}, 0, ""},
           {{"game.d88", "-f"}, 0, ""},
           // Both digits count, up to 63 itself.
           {{"--image", "63", "game.d88"},
            1,
            "quorlin: game.d88: no image 63 in the file; it holds one image, image 0\n"},
           {{"--image=10", "game.d88"},
            1,
            "quorlin: game.d88: no image 10 in the file; it holds one image, image 0\n"},
           // A quote and a backslash in a name are as they are in a line.
           {{"a\"b\\c.d88"},
            1,
            opens + "quorlin: cannot open a\"b\\c.d88: " +
                d88test::SystemReason("No such file or directory") + "\n"},
           {{"--force", "--", "game.d88"}, 0, ""},
           {{"--force=1", "game.d88"},
            1,
            "quorlin: unknown option: --force=1\n" + std::string(kUsage)},
           {{"--", "--force"},
            1,
            opens + "quorlin: cannot open --force: " +
                d88test::SystemReason("No such file or directory") + "\n"},
       }) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const auto result = Quorlin(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.status == 0 ? AllProgressLines() : "");
    EXPECT_TRUE(d88test::MessagesMatch(result.err, c.err)) << result.err;
    // Removes the outputs by name, because the images the later cases read are in the same folder.
    // For a case that wrote nothing, unlink() finds no file and changes nothing.
    for (const auto& output : kExpectedOutputs) unlink(work_.File(output.name).c_str());
  }
  // Help and the version win wherever they stand.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-x", "game.d88", "other.d88", "--help"}, {"--image", "99", "-h"}, {"-C", "--help"}}) {
    const auto result = Quorlin(args);
    EXPECT_EQ(result.status, 0);
    // rfind() with position 0 can match only at the start, so this tests how the output begins and
    // leaves the rest of the help text free.
    EXPECT_EQ(result.out.rfind("Usage: quorlin [OPTIONS] IMAGE.d88\n", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
  // The unknown option stands after --version and still does not turn the run into an error.
  const auto version = Quorlin({"game.d88", "--version", "--bogus"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quorlin " QUORLIN_VERSION "\n");
  // game.d88 was named in these runs too, but a run that answers with help or the version must not
  // cut it.
  EXPECT_EQ(Outputs().count("DEMO"), 0u);
}

}  // namespace
