// d88info end to end: the built program on generated images.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/run_program.h"
#include "testing/scp_writer.h"
#include "testing/temp_dir.h"

using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::kExpectedOutputs;
using d88test::kPlanTracks;
using d88test::SectorRecord;

namespace {

// The program under test: the one built here, or the Windows one under its
// launcher.
[[maybe_unused]] const bool kTargetSet =
    d88test::SetTarget({QUORLIN_LAUNCHER, QUORLIN_TARGET_WINDOWS != 0});

// An image with every track quorlin reads and nothing else.
ImageBuilder PlanImage() {
  // The tracks go in one after another in kPlanTracks order, 16 records of 16 + 256 bytes each.
  // Track 14 is the third, so it starts at 688 + 2 * 4352 = 9392; the file offsets expected in the
  // JSON test rest on this layout.
  ImageBuilder image;
  image.Name("PLAN").MediaType(0x00);
  for (int track : kPlanTracks) image.Track(track, d88test::StandardTrack(track));
  return image;
}

// The tracks part of the plain report, after its heading line.
const char kTrackHeading[] = " track      C    H  records  IDs in disk order\n";

// The track lines of PlanImage: consecutive tracks that list the same IDs
// share a line.
const char kPlanTrackLines[] =
    "     0      0    0       16  R 1-16, N 1\n"
    "     3      1    1       16  R 1-16, N 1\n"
    " 14-15      7  0-1       16  R 1-16, N 1\n"
    " 48-52  24-26  0-1       16  R 1-16, N 1\n";

// The dry run, with `lacking` bytes missing from the outputs named there and
// `notes` under the outputs they name.
std::string PlanLines(const std::map<std::string, int>& lacking = {},
                      const std::map<std::string, std::string>& notes = {}) {
  // The answer first, right after the images.
  std::string lines = lacking.empty()
                          ? "\nall 24 outputs complete\n"
                          : "\n" + std::to_string(lacking.size()) + " of 24 outputs incomplete\n";
  // The heading names image 0, so the text built here fits runs that use the first image of a
  // file.
  lines += "\nquorlin outputs from image 0:\noutput   bytes  found\n";
  char line[80];
  for (const auto& output : kExpectedOutputs) {
    // The size of `lacking` is printed as the number of incomplete outputs, so each entry must
    // name an output of kExpectedOutputs and hold a count above zero; a misspelt name would be
    // counted but change no row.
    const auto missing = lacking.find(output.name);
    const int found = output.bytes - (missing == lacking.end() ? 0 : missing->second);
    // Columns of 6, 7 and 6 characters: MUS21 with nothing missing gives "MUS21     2816   2816  "
    // before its verdict. The JSON test further down cuts the byte count out of such rows by
    // position.
    std::snprintf(line, sizeof line, "%-6s %7d %6d  ", output.name, output.bytes, found);
    lines += line;
    lines += missing == lacking.end() ? "complete\n"
                                      : "lacks " + std::to_string(missing->second) + " bytes\n";
    // Notes are looked up apart from the shortfall, as a complete output can carry one too, for
    // example when a sector it uses has a CRC error.
    const auto note = notes.find(output.name);
    if (note != notes.end()) lines += note->second;
  }
  return lines;
}

// A note line as d88info prints it under what it is about.
std::string NoteLine(const std::string& text) { return std::string(24, ' ') + "! " + text + "\n"; }

// Gives each test a directory of its own, which is also the working directory of the runs. Files
// can then be named without a path, and the expected texts can hold "image.d88" as it stands.
// gtest builds a new fixture for each test, so nothing written by one is seen by the next.
class D88InfoTest : public ::testing::Test {
 protected:
  // Runs d88info on a file holding `bytes`, with `options` before its name.
  d88test::ProgramResult RunOn(const Bytes& bytes, std::vector<std::string> options = {}) {
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
    // result cannot do. A second call in the same test writes over the image of the first.
    EXPECT_TRUE(d88test::WriteFile(input_.File("image.d88"), bytes));
    options.push_back("image.d88");
    return d88test::RunProgram(D88INFO_BINARY, options, input_.path());
  }

  d88test::TempDir input_;
};

// Compares the whole output, so an added, lost or reordered line anywhere in the plain report
// shows up here. The other tests of the report mostly look at its end or at single lines.
TEST_F(D88InfoTest, CompleteImage) {
  const Bytes image = PlanImage().Build();
  const auto result = RunOn(image);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  char head[200];
  // The offset and the size are right-aligned in ten columns. The size comes from the built image:
  // 688 bytes of header and nine tracks of 4352 make 39856.
  std::snprintf(head, sizeof head,
                "file: \"image.d88\"\n"
                "images: 1\n"
                "\n"
                "image     offset       size  media     name\n"
                "    0          0 %10zu  0x00 2D   \"PLAN\"\n",
                image.size());
  // The answer first, then the tracks.
  EXPECT_EQ(result.out,
            head + PlanLines() + "\ntracks of image 0:\n" + kTrackHeading + kPlanTrackLines);
}

// Holds the rule for joining track lines from three sides: tracks that all list alike, a last
// track that cannot be read, and a track whose IDs are the start of its neighbours' list.
TEST_F(D88InfoTest, TracksOfAnUndamagedDiskTakeOneLine) {
  const auto result = RunOn(d88test::SampleImage().Build());
  EXPECT_EQ(result.status, 0);
  // The tail begins with the last row of the output table, which proves that the tracks part
  // follows it directly and that nothing comes after the single track line.
  const std::string tail = "MUS21     2816   2816  complete\n\ntracks of image 0:\n" +
                           std::string(kTrackHeading) +
                           "  0-79   0-39  0-1       16  R 1-16, N 1\n";
  // Checked first, since substr would be given a huge start position if the output were shorter
  // than the tail.
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << result.out;
  // A track that starts past the end of the file has its one line.
  const size_t size = d88test::SampleImage().Build().size();
  // The size field is raised by 1000 and the entry set 100 bytes past the real end. The entry then
  // lies inside what the image claims to hold, and the end of the file alone is what stops it.
  const Bytes pastEnd = d88test::SampleImage()
                            .ImageSize(static_cast<uint32_t>(size + 1000))
                            .TrackEntry(79, static_cast<uint32_t>(size + 100))
                            .Build();
  const auto past = RunOn(pastEnd);
  const std::string lastLines =
      "  0-78   0-39  0-1       16  R 1-16, N 1\n    79     39    1        0  starts past the end "
      "of the file (offset " +
      std::to_string(size + 100) + " of " + std::to_string(size) + ")\n";
  ASSERT_GE(past.out.size(), lastLines.size());
  EXPECT_EQ(past.out.substr(past.out.size() - lastLines.size()), lastLines) << past.out;
  // Tracks share a line only where their listings are alike: not one that
  // holds the others' first records alone.
  const auto shorter = RunOn(
      ImageBuilder().StandardTracks(0, 1).StandardTracks(2, 2, 15).StandardTracks(3, 3).Build());
  // Track 2 has R 1 to 15, the same as the first 15 records of its neighbours. It must not join
  // them, and it splits what would be 0-3 into three lines. Its list is written out number by
  // number, as the short form 1-16 stands for a full track.
  EXPECT_NE(shorter.out.find("\n   0-1      0  0-1       16  R 1-16, N 1\n     2      1    0       "
                             "15  R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15, N 1\n     3      1    1 "
                             "      16  R 1-16, N 1\n"),
            std::string::npos)
      << shorter.out;
}

TEST_F(D88InfoTest, AbsentTrackIsReportedInTheDryRun) {
  const auto result = RunOn(PlanImage().RemoveTrack(49).Build());
  EXPECT_EQ(result.status, 2);
  std::map<std::string, int> lacking;
  std::map<std::string, std::string> notes;
  // Track 49 feeds five outputs with three sectors each, R 1 to 15. For MUS07, i is 7 and r is (7
  // - 5) * 3 + 1 = 7, so its note names R 7-9.
  for (int i = 5; i <= 9; ++i) {
    const std::string name = "MUS0" + std::to_string(i);
    const int r = (i - 5) * 3 + 1;
    // Three sectors of 256 bytes, which is the whole output: nothing of it is found.
    lacking[name] = 768;
    notes[name] = NoteLine("C 24 H 1 R " + std::to_string(r) + "-" + std::to_string(r + 2) +
                           " N 1, track 49: track absent");
  }
  // The absent track splits the run it was in.
  const std::string tail = PlanLines(lacking, notes) + "\ntracks of image 0:\n" + kTrackHeading +
                           "     0      0    0       16  R 1-16, N 1\n"
                           "     3      1    1       16  R 1-16, N 1\n"
                           " 14-15      7  0-1       16  R 1-16, N 1\n"
                           "    48     24    0       16  R 1-16, N 1\n"
                           " 50-52  25-26  0-1       16  R 1-16, N 1\n";
  // Guards the substr below, as in the test before.
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
}

// The three images differ in what they hold: the first lacks a track, the others are bare headers.
// Exit status 2 and the VOICE shortfall can come from the first image alone, so they prove which
// one was used.
TEST_F(D88InfoTest, SeveralImagesAreListedAndTheFirstIsUsed) {
  const Bytes first = PlanImage().RemoveTrack(0).Build();
  const Bytes second = ImageBuilder().Name("TWO").MediaType(0x20).Build();
  const Bytes third = ImageBuilder().MediaType(0x77).Build();
  const auto result = RunOn(d88test::Concat(d88test::Concat(first, second), third));
  EXPECT_EQ(result.status, 2);
  char table[400];
  // Each image starts where the one before it ends. The second is a header of 688 bytes, so the
  // third is at first.size() + 688. Media type 0x77 has no name to print, and its column stays
  // blank.
  std::snprintf(table, sizeof table,
                "images: 3\n\n"
                "image     offset       size  media     name\n"
                "    0          0 %10zu  0x00 2D   \"PLAN\"\n"
                "    1 %10zu        688  0x20 2HD  \"TWO\"\n"
                "    2 %10zu        688  0x77      \"\"\n",
                first.size(), first.size(), first.size() + 688);
  // The table is searched for and not compared from the start, because the file line comes before
  // it.
  EXPECT_NE(result.out.find(table), std::string::npos) << result.out;
  EXPECT_NE(
      result.out.find(PlanLines(
          {{"VOICE", 1280}}, {{"VOICE", NoteLine("C 0 H 0 R 7-11 N 1, track 0: track absent")}})),
      std::string::npos)
      << result.out;
}

TEST_F(D88InfoTest, FileOfWhichQuorlinWouldWriteNothing) {
  // Both forms go through the same three files, since each has to give the same reason and exit
  // status 1 while drawing different things around it.
  for (const bool map : {false, true}) {
    SCOPED_TRACE(map ? "--map" : "report");
    auto run = [&](const Bytes& bytes) { return map ? RunOn(bytes, {"--map"}) : RunOn(bytes); };
    auto result = run({});
    EXPECT_EQ(result.status, 1);
    // Writing nothing is an answer and not an error: it goes to standard output, and standard
    // error stays empty although the status is 1.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, std::string("file: \"image.d88\"\n") + (map ? "" : "images: 0\n") +
                              "\nquorlin would write nothing: no disk image in the file\n");
    // An image whose header is all there is, as a download cut off early.
    result = run(ImageBuilder().Name("HEADER").Build());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    const std::string nothing =
        "\nquorlin would write nothing: no byte of the 24 outputs is in the image\n";
    // With no byte found, the rows of shortfalls would say nothing new, so the table of outputs
    // has to be left out altogether.
    EXPECT_EQ(result.out.find("lacks"), std::string::npos) << result.out;
    if (map) {
      // In the map form the reason is the last thing printed; the report form below has the tracks
      // part after it.
      EXPECT_EQ(result.out.substr(result.out.size() - nothing.size()), nothing) << result.out;
    } else {
      // The answer, then the tracks (none here).
      EXPECT_EQ(result.out.rfind("file: \"image.d88\"\nimages: 1\n\n", 0), 0u) << result.out;
      // The tracks heading is printed even with no track to list, and the output ends right there.
      const std::string tail = nothing + "\ntracks of image 0:\n" + kTrackHeading;
      EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << result.out;
    }
    // A disk of filler: its map drawn, then why nothing would be written.
    ImageBuilder filler = d88test::SampleImage();
    // The tracks quorlin reads are overwritten with filler while the sample's other tracks keep
    // their data. That data must not count, as no output is cut from it.
    for (int track : d88test::kPlanTracks) filler.Track(track, d88test::FillerTrack(track, 0xE5));
    result = run(filler.Build());
    EXPECT_EQ(result.status, 1);
    const std::string onlyFiller =
        "quorlin would write nothing: no output holds data in the image, only filler bytes\n";
    if (map) {
      // One character more than the text is taken, so that the newline before it is compared too:
      // the reason has to start a line.
      EXPECT_EQ(result.out.substr(result.out.size() - onlyFiller.size() - 1), "\n" + onlyFiller)
          << result.out;
    } else {
      // Here the track list follows the reason, so the text is looked for anywhere, with the
      // newline in front to pin it to the start of a line.
      EXPECT_NE(result.out.find("\n" + onlyFiller), std::string::npos) << result.out;
    }
  }
}

TEST_F(D88InfoTest, NameIsShownEscaped) {
  // The name mixes what a terminal would obey, what would end the quoted string and bytes outside
  // ASCII. Control and high bytes become \x and two hex digits, the quote and the backslash get a
  // backslash, and plain letters stay.
  const auto result = RunOn(ImageBuilder().Name("\x1B[2J\"A\\B\x7F\xE9").Build());
  EXPECT_NE(result.out.find("  \"\\x1B[2J\\\"A\\\\B\\x7F\\xE9\"\n"), std::string::npos)
      << result.out;
}

// Runs each name through the report, the map and the JSON. The rule behind the table is all or
// nothing: if a single byte cannot be decoded, or decodes to a control, the text forms show the
// bytes escaped and the JSON gives null.
TEST_F(D88InfoTest, DiskNamesAreDecodedWhereTheyWhollyCan) {
  struct Case {
    const char* name;     // the name's bytes
    const char* shown;    // between quotes in the report and the map
    const char* decoded;  // the JSON's decoded member
  };
  // Some names are split into two literals because a hex escape takes in every hex digit that
  // follows: "\x5CB" would be one escape, not a backslash and a B. The first name has trail bytes
  // in the ASCII range, Q and [, which must be read as part of the character before them.
  for (const Case& c : std::vector<Case>{
           {"\x83Q\x81[\x83\x80", "\"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\"",
            "\"decoded\":\"\\u30b2\\u30fc\\u30e0\""},
           // Code page 932: a backslash and a tilde, not a yen sign and an overline.
           {"A\x5C"
            "B\x7E",
            "\"A\\\\B~\"", "\"decoded\":\"A\\\\B~\""},
           {"\x87\x40", "\"\xE2\x91\xA0\"", "\"decoded\":\"\\u2460\""},
           // A kanji whose UTF-8 lead byte is E8: every bit of it in the JSON.
           {"\x8C\xEA", "\"\xE8\xAA\x9E\"", "\"decoded\":\"\\u8a9e\""},
           {"\"Q\"", "\"\\\"Q\\\"\"", "\"decoded\":\"\\\"Q\\\"\""},
           {"", "\"\"", "\"decoded\":\"\""},
           {"A B", "\"A B\"", "\"decoded\":\"A B\""},
           // A control decodes, but is never shown: the bytes, escaped.
           {"\x1B[2J", "\"\\x1B[2J\"", "\"decoded\":null"},
           {"A\x7F"
            "B",
            "\"A\\x7FB\"", "\"decoded\":null"},
           // A lead byte with no trail byte, and one that is no lead byte.
           {"AB\x83", "\"AB\\x83\"", "\"decoded\":null"},
           {"\xA0", "\"\\xA0\"", "\"decoded\":null"},
       }) {
    SCOPED_TRACE(c.shown);
    const Bytes file = PlanImage().Name(c.name).Build();
    const auto report = RunOn(file);
    // The media column in front and the newline behind pin the match to the end of the image's
    // row, so a name followed by anything else fails.
    EXPECT_NE(report.out.find(std::string(" 0x00 2D   ") + c.shown + "\n"), std::string::npos)
        << report.out;
    const auto map = RunOn(file, {"--map"});
    // The map puts the name in its heading, and the text around it proves that the same shown form
    // is used there.
    EXPECT_NE(
        map.out.find(std::string("\nmap of image 0 ") + c.shown + ": the tracks quorlin reads\n"),
        std::string::npos)
        << map.out;
    const auto json = RunOn(file, {"--json"});
    EXPECT_NE(json.out.find(c.decoded), std::string::npos) << json.out;
  }
}

// Damages five records of one track in five ways, so that the listing, the notes and the shortfall
// are seen together and in their order.
TEST_F(D88InfoTest, FlagsWhatReadersDisagreeOn) {
  std::vector<SectorRecord> track14 = d88test::StandardTrack(14);
  track14[1].c = 9;   // R 2 claims cylinder 9
  track14[2].h = 1;   // R 3 claims head 1
  track14[3].r = 17;  // R 17 is never read
  // Changing R also takes an ID away: with R 4 renamed to 17, the track has no R 4 left, and DEMO
  // lacks that sector.
  track14[4].n = 2;   // N 2 where quorlin reads N 1
  // The data stays at 256 bytes while N 2 calls for 128 << 2 = 512, so this one change brings two
  // notes, one on N and one on the size.
  track14[5].r = 1;   // a second R 1
  // The first R 1 is still there and is the one read, so DEMO keeps its first sector and loses R 6
  // instead.
  const auto result = RunOn(PlanImage().Track(14, track14).Build());
  EXPECT_EQ(result.status, 2);
  // As the N values differ within the track, the list changes from "R 1-16, N 1" to pairs of R and
  // N. IDs in the notes are written C/H/R/N. Track 15 is undamaged but cannot share a line with a
  // track that has notes.
  const std::string expected =
      "    14      7    0       16  R/N 1/1 2/1 3/1 17/1 5/2 1/1 7/1 8/1 9/1 10/1 11/1 12/1 13/1 "
      "14/1 15/1 16/1\n"
      "                        ! C/H not those of the track: 9/0/2/1 7/1/3/1\n"
      "                        ! duplicate IDs, only the first is read: 7/0/1/1\n"
      "                        ! R outside 1..16, never read by quorlin: 7/0/17/1\n"
      "                        ! N other than 1 on a track quorlin reads: 7/0/5/2\n"
      "                        ! data size other than 128 << N: 7/0/5/2\n"
      "    15      7    1       16  R 1-16, N 1\n";
  // Five sectors of 256 bytes are 1280, which leaves 6912 of 8192. The ID of each is no longer on
  // the track, so one reason covers R 2 to 6.
  EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
  // DEMO lacks those five sectors, and says so in one line.
  EXPECT_NE(result.out.find("DEMO      8192   6912  lacks 1280 bytes\n" +
                            NoteLine("C 7 H 0 R 2-6 N 1, track 14: ID not on the track")),
            std::string::npos)
      << result.out;
}

// A damaged image and the lines of d88info's report that must say so.
struct ReportCase {
  // Shown by SCOPED_TRACE when a check on this case fails; it has no effect on the run.
  const char* what;
  Bytes file;
  // In these cases the status is 2 where an output lacks bytes and 0 where damage is reported but
  // every output is still complete.
  int status;
  std::vector<std::string> lines;        // each must appear, in this order
  std::vector<std::string> absent = {};  // none may appear
};

// Builds the table for DamageIsNamedWithItsReason. Each block starts from a fresh PlanImage and
// changes one thing, or a few that belong together, so that the expected notes have a single
// cause. A new case goes in as another block and needs no other change.
std::vector<ReportCase> ReportCases() {
  std::vector<ReportCase> cases;
  {
    auto track48 = d88test::StandardTrack(48);
    // One byte short is the smallest damage there is: the output still gets 255 of the bytes, so
    // 767 of 768 are found, and the count has to read "1 byte" in the singular.
    track48[0].data.resize(255);
    cases.push_back({"short sector",
                     PlanImage().Track(48, track48).Build(),
                     2,
                     {"MUS00      768    767  lacks 1 byte\n" +
                          NoteLine("C 24 H 0 R 1 N 1, track 48: data size 255 below 256"),
                      NoteLine("data size other than 128 << N: 24/0/1/1")}});
  }
  {
    // Short sectors side by side share a note only where their sizes agree.
    auto track48 = d88test::StandardTrack(48);
    // The three sectors of MUS00 give 200 + 100 + 100 = 400 bytes. R 2 and R 3 fail in the same
    // way and share a note, while R 1 next to them has another size and gets its own.
    track48[0].data.resize(200);
    track48[1].data.resize(100);
    track48[2].data.resize(100);
    cases.push_back({"short sectors of two sizes",
                     PlanImage().Track(48, track48).Build(),
                     2,
                     {"MUS00      768    400  lacks 368 bytes\n" +
                      NoteLine("C 24 H 0 R 1 N 1, track 48: data size 200 below 256") +
                      NoteLine("C 24 H 0 R 2-3 N 1, track 48: data size 100 below 256")}});
  }
  {
    // The file ends 100 bytes into the data of track 52, R 5.
    const Bytes whole = PlanImage().Build();
    // Track 52 is the last in the file, so R 5 begins 12 records before the end. Adding its
    // 16-byte header and 100 bytes of data gives the cut. MUS21 takes R 1 to 11 and finds 4 * 256
    // + 100 = 1124 bytes.
    const size_t cut = whole.size() - 12 * (16 + 256) + 16 + 100;
    // One cut has to be told at three levels: the image whose size field runs past the file, the
    // output with its sectors, and the track, where the records after R 5 are gone from the list.
    cases.push_back(
        {"file cut short",
         Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)),
         2,
         {NoteLine("image 0: size field " + std::to_string(whole.size()) +
                   " runs past the end of the file: cut short by " +
                   std::to_string(whole.size() - cut) + " bytes"),
          "MUS21     2816   1124  lacks 1692 bytes\n" +
              NoteLine("C 26 H 0 R 5 N 1, track 52: cut off by the end of the file (100 of 256 "
                       "bytes)") +
              NoteLine("C 26 H 0 R 6-11 N 1, track 52: cut off by the end of the file (0 of 256 "
                       "bytes)"),
          " 48-51  24-25  0-1       16  R 1-16, N 1\n"
          "    52     26    0        5  R 1 2 3 4 5, N 1\n" +
              NoteLine("data cut off by the end of the file: 26/0/5/1")}});
  }
  {
    // Three kinds of flag on three tracks: a status byte, a deleted mark and a density. The bytes
    // are there and get used, so the outputs stay complete and the exit status is 0; the notes
    // just warn about them.
    auto track14 = d88test::StandardTrack(14);
    track14[4].status = 0xB0;
    auto track0 = d88test::StandardTrack(0);
    track0[7].deletedMark = 0x10;
    auto track48 = d88test::StandardTrack(48);
    // Two neighbours with the same flag, which share one note under MUS00 but are named one by one
    // under the track.
    track48[1].density = 0x40;
    track48[2].density = 0x40;
    cases.push_back(
        {"sectors the dump flagged",
         PlanImage().Track(14, track14).Track(0, track0).Track(48, track48).Build(),
         0,
         {"DEMO      8192   8192  complete\n" +
              NoteLine("C 7 H 0 R 5 N 1, track 14: data CRC error (status 0xB0); its bytes may be "
                       "wrong"),
          "VOICE     1280   1280  complete\n" +
              NoteLine("C 0 H 0 R 8 N 1, track 0: deleted data; its bytes may be wrong"),
          "MUS00      768    768  complete\n" +
              NoteLine("C 24 H 0 R 2-3 N 1, track 48: single density; its bytes may be wrong"),
          // A track with a note keeps a line of its own.
          "     0      0    0       16  R 1-16, N 1\n" + NoteLine("deleted-data mark: 0/0/8/1"),
          "    14      7    0       16  R 1-16, N 1\n" +
              NoteLine("status other than 0x00, the dump met a read error: 7/0/5/1") +
              "    15      7    1       16  R 1-16, N 1\n",
          "    48     24    0       16  R 1-16, N 1\n" +
              NoteLine("single density on a double-density disk: 24/0/2/1 24/0/3/1") +
              " 49-52  24-26  0-1       16  R 1-16, N 1\n"}});
  }
  {
    auto track3 = d88test::StandardTrack(3);
    // MUS20 takes nine sectors of track 3, 2304 bytes, and all of them are the same value. One
    // output of filler is a warning and does not change the exit status, unlike a disk on which
    // every output is filler.
    for (auto& record : track3) record.data.assign(256, 0xE5);
    cases.push_back({"filler",
                     PlanImage().Track(3, track3).Build(),
                     0,
                     {"MUS20     2304   2304  complete\n" +
                      NoteLine("all 2304 bytes are 0xE5: filler, perhaps the wrong disk or an "
                               "area formatted and never written")}});
  }
  {
    // The first track already runs past the size field.
    const Bytes image =
        ImageBuilder().Track(0, d88test::StandardTrack(0)).ImageSize(0x2B0 + 16).Build();
    // The size field ends at 688 + 16 = 704, just behind the first record's header. The file
    // itself goes on to the end of the track, so the note can give the real end offset beside the
    // claimed one.
    cases.push_back({"size field ending inside track 0",
                     image,
                     2,
                     {"! track 0 runs on to offset " + std::to_string(image.size()) +
                      ", past the image's size field (704)"}});
  }
  {
    // The size field is raised to 1 MiB so that the entry, 0x80000 or 524288, lies within the
    // image and still past the end of the file. Track 60 feeds no output, and the status stays 0.
    const Bytes image = PlanImage().ImageSize(0x100000).TrackEntry(60, 0x80000).Build();
    cases.push_back(
        {"track entry past the end of the file",
         image,
         0,
         {"    60     30    0        0  starts past the end of the file (offset 524288 of " +
          std::to_string(image.size()) + ")\n"}});
  }
  {
    // An entry inside the file, but with no room for a whole header there.
    const Bytes plan = PlanImage().Build();
    // Eight bytes are left where a record header takes 16. Such a track is reported with the same
    // words as one that starts past the end, with the real offset, which is smaller than the file.
    const Bytes image = PlanImage()
                            .ImageSize(static_cast<uint32_t>(plan.size()))
                            .TrackEntry(60, static_cast<uint32_t>(plan.size() - 8))
                            .Build();
    cases.push_back(
        {"track entry in the last 8 bytes of the file",
         image,
         0,
         {"    60     30    0        0  starts past the end of the file (offset " +
          std::to_string(image.size() - 8) + " of " + std::to_string(image.size()) + ")\n"}});
  }
  {
    // Track 60 is no track quorlin reads: N 8 is noted for its size only.
    std::vector<SectorRecord> track60 = {{30, 0, 1, 8, 1, Bytes(32768, 1)}};
    // The line that must be absent shows that the note on N belongs to the tracks quorlin reads
    // and has to stay away from track 60.
    cases.push_back({"N 8 with 128 << 8 bytes on a track quorlin never reads",
                     PlanImage().Track(60, track60).Build(),
                     0,
                     {"    60     30    0        1  R 1, N 8\n" +
                      NoteLine("data size other than 128 << N: 30/0/1/8")},
                     {"N other than 1 on a track quorlin reads"}});
  }
  {
    auto track0 = d88test::StandardTrack(0);
    // Proves that the deleted mark is compared with a value and not just with zero: 0x01 must
    // bring neither the track's note nor the output's.
    track0[7].deletedMark = 0x01;  // not the deleted-data mark
    auto track14 = d88test::StandardTrack(14);
    // With R 6 and R 7 renamed, the ID 7/0/1/1 is there three times but is listed once. The two
    // lost sectors make DEMO incomplete, hence status 2.
    track14[5].r = 1;  // R 1 three times
    track14[6].r = 1;
    cases.push_back({"a mark that is not the deleted-data mark, an ID three times",
                     PlanImage().Track(0, track0).Track(14, track14).Build(),
                     2,
                     {NoteLine("duplicate IDs, only the first is read: 7/0/1/1")},
                     {"deleted-data mark", "deleted data"}});
  }
  {
    std::vector<SectorRecord> track60;
    // 1030 records are six more than the listing goes through. They carry no data, which keeps the
    // image small, and a record count of 0xFFFF, so the count does not end the track at 1030.
    for (int i = 0; i < 1030; ++i) {
      track60.push_back({30, 0, static_cast<uint8_t>(i % 16 + 1), 1, 0xFFFF, {}});
    }
    cases.push_back({"a track of 1,030 records",
                     PlanImage().Track(60, track60).Build(),
                     0,
                     {NoteLine("listing stopped at 1024 records")}});
  }
  {
    auto track14 = d88test::StandardTrack(14);
    // R 5 and R 6 are neighbours and both are flagged, but a shared note could give one status
    // byte for the two, so each must get a note with its own.
    track14[4].status = 0xB0;
    track14[5].status = 0xA0;  // flagged too, but not the same way
    cases.push_back(
        {"flagged neighbours with different status bytes",
         PlanImage().Track(14, track14).Build(),
         0,
         {NoteLine("C 7 H 0 R 5 N 1, track 14: data CRC error (status 0xB0); its bytes may be "
                   "wrong") +
          NoteLine("C 7 H 0 R 6 N 1, track 14: ID CRC error (status 0xA0); its bytes may be "
                   "wrong")}});
  }
  {
    // The next image starts where the size field says, here on the last byte of track 52. The
    // zeros appended behind give the file room for a header there, so the note can say that the
    // size points into the next image. MUS21 ends at R 11, and nothing is lacking.
    const Bytes whole = PlanImage().Build();
    const uint32_t size = static_cast<uint32_t>(whole.size() - 1);
    cases.push_back({"size field one byte short of the tracks",
                     d88test::Concat(PlanImage().ImageSize(size).Build(), Bytes(688, 0)),
                     0,
                     {NoteLine("track 52 runs on to offset " + std::to_string(whole.size()) +
                               ", past the image's size field (" + std::to_string(size) +
                               "): it points into the next image")}});
    // The opposite error by one: the file ends one byte before the size field does. The loss is
    // counted as "1 byte", and no output is touched because the image itself is whole.
    cases.push_back({"size field one byte past the end of the file",
                     PlanImage().ImageSize(static_cast<uint32_t>(whole.size() + 1)).Build(),
                     0,
                     {NoteLine("image 0: size field " + std::to_string(whole.size() + 1) +
                               " runs past the end of the file: cut short by 1 byte")}});
  }
  {
    // Neighbours that list other R, or the same R with another N, keep
    // lines of their own.
    auto track53 = d88test::StandardTrack(53);
    // The same 16 values of R in another order are another listing, since the tracks part shows
    // the order on the disk.
    std::reverse(track53.begin(), track53.end());
    auto track55 = d88test::StandardTrack(55);
    // N and the data size are changed together, 128 << 2 = 512, so no note on the size appears and
    // N alone is what keeps track 55 apart from its neighbours.
    for (auto& record : track55) {
      record.n = 2;
      record.data.resize(512);
    }
    cases.push_back({"neighbours with other IDs",
                     PlanImage()
                         .Track(53, track53)
                         .Track(54, d88test::StandardTrack(54))
                         .Track(55, track55)
                         .Track(56, d88test::StandardTrack(56))
                         .Build(),
                     0,
                     {" 48-52  24-26  0-1       16  R 1-16, N 1\n"
                      "    53     26    1       16  R 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1, N 1\n"
                      "    54     27    0       16  R 1-16, N 1\n"
                      "    55     27    1       16  R 1-16, N 2\n"
                      "    56     28    0       16  R 1-16, N 1\n"}});
  }
  {
    auto track60 = d88test::StandardTrack(60);
    // A falling run is written out in full; the short form with a dash is for a rising one.
    std::reverse(track60.begin(), track60.end());
    cases.push_back(
        {"R 16 down to 1",
         PlanImage().Track(60, track60).Build(),
         0,
         {"    60     30    0       16  R 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1, N 1\n"}});
  }
  {
    const Bytes first = PlanImage().Build();
    // A size of 100 cannot even hold the header, so there is no offset at which to look for a
    // further image. The first image is complete and decides the status.
    cases.push_back({"image size below the header",
                     d88test::Concat(first, ImageBuilder().ImageSize(100).Build()),
                     0,
                     {NoteLine("image 1: size field 100 is below the 688-byte header; no image "
                               "after it is looked for")}});
  }
  {
    // The size field ends 500 bytes before the last track does, so the next
    // image is looked for inside it.
    const Bytes whole = PlanImage().Build();
    // 500 bytes back from the end is inside R 15 of track 52, as the last two records take 544.
    // MUS21 stops at R 11, so it is complete although the images overlap.
    const uint32_t size = static_cast<uint32_t>(whole.size() - 500);
    cases.push_back({"size field pointing into the next image",
                     d88test::Concat(PlanImage().ImageSize(size).Build(), Bytes(688, 0)),
                     0,
                     {NoteLine("track 52 runs on to offset " + std::to_string(whole.size()) +
                               ", past the image's size field (" + std::to_string(size) +
                               "): it points into the next image")}});
  }
  return cases;
}

// Runs each case and checks its lines in order. A missing line ends the test at once, because the
// search for the next one would have no place to start from.
TEST_F(D88InfoTest, DamageIsNamedWithItsReason) {
  for (const ReportCase& c : ReportCases()) {
    SCOPED_TRACE(c.what);
    const auto result = RunOn(c.file);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "");
    // The search moves on past each match. A line that is there but above an earlier one is
    // therefore not found, which makes the order in the table part of the check.
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = result.out.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing:\n" << line << "in:\n" << result.out;
      // Starting behind the match also means that two equal lines in a case need two matches in
      // the report.
      at = found + line.size();
    }
    for (const std::string& line : c.absent) {
      EXPECT_EQ(result.out.find(line), std::string::npos) << "not expected: " << line;
    }
  }
}

// A plan image with one sector of each kind of damage on DEMO's tracks.
Bytes DamagedForMap() {
  // Each change gives one mark of the map on track 14: R 2 is missing, R 3 short and R 4 flagged.
  // Track 15 is removed whole, for a row in which each sector is missing.
  auto track14 = d88test::StandardTrack(14);
  track14[1].c = 9;            // R 2 not on the track
  track14[2].data.resize(10);  // R 3 short
  track14[3].status = 0xB0;    // R 4 flagged
  // R 20 has no column in a map of R 1 to 16 and must be counted at the end of the row instead.
  track14.push_back({7, 0, 20, 1, 17, d88test::PatternData(14, 20, 256)});
  // Each record header repeats the number of records on the track, so after adding one the count
  // has to be raised in all 17. Left at 16, it would contradict the added record.
  for (auto& record : track14) record.sectorCount = 17;
  return PlanImage().Track(14, track14).RemoveTrack(15).Build();
}

TEST_F(D88InfoTest, MapShowsWhatEachSectorFeeds) {
  ASSERT_TRUE(d88test::WriteFile(input_.File("image.d88"), DamagedForMap()));
  const auto map = d88test::RunProgram(D88INFO_BINARY, {"--map", "image.d88"}, input_.path());
  EXPECT_EQ(map.status, 2);
  EXPECT_EQ(map.err, "");
  // A cell is the first letters of an output's code and a mark. Track 0 feeds VOICE with R 7 to
  // 11, and track 3 feeds MUS20 with R 5 to 13; sectors no output uses are drawn as two dashes.
  const std::string expected =
      "track   C   H  R  1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16\n"
      "    0   0   0    --  --  --  --  --  --  VO  VO  VO  VO  VO  --  --  --  --  --\n"
      "    3   1   1    --  --  --  --  20  20  20  20  20  20  20  20  20  --  --  --\n"
      "   14   7   0    DE  DE? DE< DE! DE  DE  DE  DE  DE  DE  DE  DE  DE  DE  DE  DE "
      "  +1 outside R 1-16\n"
      "   15   7   1    DE? DE? DE? DE? DE? DE? DE? DE? DE? DE? DE? DE? DE? DE? DE? DE?\n";
  EXPECT_NE(map.out.find(expected), std::string::npos) << map.out;
  EXPECT_NE(map.out.find("?  missing"), std::string::npos);
  // Output to a pipe has to be free of escape sequences, as the test has not asked for colour.
  EXPECT_EQ(map.out.find('\x1b'), std::string::npos);
}

TEST_F(D88InfoTest, MapColoursOnlyWhenAskedAndNotForbidden) {
  ASSERT_TRUE(d88test::WriteFile(input_.File("image.d88"), DamagedForMap()));
  d88test::RunOptions forced;
  // NO_COLOR is set to the empty string so that a value in the environment the tests run in cannot
  // switch the colour off.
  forced.environment = {"CLICOLOR_FORCE=1", "NO_COLOR="};
  const auto coloured =
      d88test::RunProgram(D88INFO_BINARY, {"--map", "image.d88"}, input_.path(), forced);
  // The colour sequences enclose the code and its mark together, with the reset right after them,
  // so a colour does not run on into the next cell.
  EXPECT_NE(coloured.out.find("\x1b[1;31mDE?\x1b[0m"), std::string::npos) << coloured.out;
  EXPECT_NE(coloured.out.find("\x1b[32mDE \x1b[0m"), std::string::npos);
  // A sector no output reads, dimmed.
  EXPECT_NE(coloured.out.find("\n    0   0   0    \x1b[2m-- \x1b[0m"), std::string::npos)
      << coloured.out;
  d88test::RunOptions forbidden;
  // With both variables set, NO_COLOR wins over the one that forces colour.
  forbidden.environment = {"CLICOLOR_FORCE=1", "NO_COLOR=1"};
  const auto plain =
      d88test::RunProgram(D88INFO_BINARY, {"--map", "image.d88"}, input_.path(), forbidden);
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
}

TEST_F(D88InfoTest, ReportThatCannotBeWrittenIsAFailure) {
  using Output = d88test::RunOptions::Output;
  ASSERT_TRUE(d88test::WriteFile(input_.File("image.d88"), PlanImage().Build()));
  struct Case {
    Output output;
    const char* err;
  };
  // Two ways for standard output to fail: a device with no room, which lets the writes start, and
  // a descriptor that is closed from the beginning. Both have to end in status 1, so that a script
  // does not take a lost report for a good one.
  for (const Case& c : {Case{Output::kFull, "No space left on device"},
                        Case{Output::kClosed, "Bad file descriptor"}}) {
    d88test::RunOptions options;
    options.standardOutput = c.output;
    const auto result = d88test::RunProgram(D88INFO_BINARY, {"image.d88"}, input_.path(), options);
    EXPECT_EQ(result.status, 1) << c.err;
    // The reason is passed through SystemReason and compared with MessagesMatch, because the
    // wording of a system error depends on the target the program runs on.
    EXPECT_TRUE(d88test::MessagesMatch(result.err, "d88info: cannot write standard output: " +
                                                       d88test::SystemReason(c.err) + "\n"))
        << result.err;
  }
}

TEST_F(D88InfoTest, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    const auto result = d88test::RunProgram(D88INFO_BINARY, {option}, input_.path());
    EXPECT_EQ(result.status, 0) << option;
    // rfind with position 0 can match at the very start alone, so this checks a prefix without
    // searching the rest. The help goes to standard output with status 0, while a usage error
    // prints to standard error with status 1.
    EXPECT_EQ(result.out.rfind("Usage: d88info [--map | --json] [--image N] IMAGE.d88\n", 0), 0u)
        << result.out;
    EXPECT_EQ(result.err, "");
  }
  const auto version = d88test::RunProgram(D88INFO_BINARY, {"--version"}, input_.path());
  EXPECT_EQ(version.status, 0);
  // The version is pasted in from the build by joining string literals, so the test needs no
  // change when the version does.
  EXPECT_EQ(version.out, "d88info " QUORLIN_VERSION "\n");
}

TEST_F(D88InfoTest, UsageAndOpenFailure) {
  const std::string usage =
      "Usage: d88info [--map | --json] [--image N] [--merge] IMAGE.d88 ...\n       d88info "
      "[--json] [--would-cut] [-j N] --scan PATH...\nTry 'd88info --help' for more information.\n";
  const std::string several =
      "d88info: several files given; to merge dumps of one disk, add --merge, or to scan them, "
      "--scan\n";
  // Neither a nor b exists. The complaint is about their number and not about a missing file,
  // which shows that the arguments are refused before a file is opened.
  for (const auto& [args, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, usage}, {{"a", "b"}, several + usage}}) {
    const auto result = d88test::RunProgram(D88INFO_BINARY, args, input_.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, err);
  }
  struct Case {
    std::string path;
    std::string shown;
    std::string reason;
  };
  using d88test::SystemReason;
  // The third path holds bytes a terminal would obey as a command. The message has to show them
  // escaped, since it goes to the user's screen as it is.
  std::vector<Case> cases = {
      Case{"missing.d88", "missing.d88", SystemReason("No such file or directory")},
      Case{".", ".", SystemReason("Is a directory")},
      Case{"\x1B]0;x\x07.d88", "\\x1B]0;x\\x07.d88", SystemReason("No such file or directory")}};
  if (!d88test::CurrentTarget().windows) {
    // A device would never come to an end when read, and a FIFO without a writer would block a
    // plain open. The program has to tell by the file type and refuse, or this test would hang.
    cases.push_back({"/dev/zero", "/dev/zero", "not a regular file (a character device)"});
    ASSERT_EQ(mkfifo(input_.File("fifo").c_str(), 0600), 0);
    cases.push_back({"fifo", "fifo", "not a regular file (a FIFO)"});
  } else {
    cases.push_back({"NUL", "NUL", "not a regular file (a character device)"});
  }
  for (const Case& c : cases) {
    const auto result = d88test::RunProgram(D88INFO_BINARY, {c.path}, input_.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // In each case the program says the path as the user gave it and then the reason, and prints
    // nothing to standard output.
    EXPECT_TRUE(d88test::MessagesMatch(
        result.err, "d88info: cannot open " + c.shown + " as a D88 file: " + c.reason + "\n"))
        << result.err;
  }
}

}  // namespace

namespace {

// First records what three forms of the command print, then requires the same bytes from other
// spellings and orders of the same options. The texts of errors are compared in full, so a new
// option in the usage lines has to be added here as well.
TEST_F(D88InfoTest, OptionsStandWhereUsersPutThem) {
  ASSERT_TRUE(d88test::WriteFile(input_.File("image.d88"), PlanImage().Build()));
  // A name that starts with a dash looks like an option. The table reaches it by "./" in front or
  // after "--", and shows that without either it is refused.
  ASSERT_TRUE(d88test::WriteFile(input_.File("-map.d88"), PlanImage().Build()));
  const std::string usage =
      "Usage: d88info [--map | --json] [--image N] [--merge] IMAGE.d88 ...\n       d88info "
      "[--json] [--would-cut] [-j N] --scan PATH...\nTry 'd88info --help' for more information.\n";
  const std::string several =
      "d88info: several files given; to merge dumps of one disk, add --merge, or to scan them, "
      "--scan\n";
  // The references come first and are checked for what they are; otherwise two equally wrong
  // outputs would compare as equal further down.
  const auto mapped = d88test::RunProgram(D88INFO_BINARY, {"--map", "image.d88"}, input_.path());
  ASSERT_EQ(mapped.status, 0);
  ASSERT_NE(mapped.out.find("map of image 0"), std::string::npos);
  const auto report = d88test::RunProgram(D88INFO_BINARY, {"image.d88"}, input_.path());
  const auto json = d88test::RunProgram(D88INFO_BINARY, {"--json", "image.d88"}, input_.path());
  ASSERT_EQ(json.out.rfind("{\"format\":2,", 0), 0u) << json.out.substr(0, 100);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // "" for nothing
    std::string err;
  };
  // The map of the second file differs in its first line alone, as both files hold the same image.
  // The text from the first newline on is taken over, and a new file line is put in front.
  const std::string mappedDash = "file: \"./-map.d88\"" + mapped.out.substr(mapped.out.find('\n'));
  const std::string mappedMinus = "file: \"-map.d88\"" + mapped.out.substr(mapped.out.find('\n'));
  // The images part of the plain report, between the file line and the outputs.
  const size_t imagesAt = report.out.find('\n');
  // Starts at the newline behind the file line, so `images` brings that newline with it and the
  // expected text below needs none between the two.
  const std::string images =
      report.out.substr(imagesAt, report.out.find("\n\nall 24 outputs") - imagesAt);
  // What the table settles: options may follow the file name, none may be given twice, "--" makes
  // all that follows file names, and --help counts when it stands alone. Of two options that
  // exclude each other, the message names the one given first.
  for (const Case& c : std::vector<Case>{
           {{"image.d88", "--map"}, 0, mapped.out, ""},
           {{"./-map.d88", "--map"}, 0, mappedDash, ""},
           {{"image.d88"}, 0, report.out, ""},
           {{"image.d88", "--json"}, 0, json.out, ""},
           {{"--map"}, 1, "", usage},
           {{}, 1, "", usage},
           {{"--map", "--map", "image.d88"}, 1, "", usage},
           {{"-x", "image.d88"}, 1, "", "d88info: unknown option: -x\n" + usage},
           {{"image.d88", "--colour"}, 1, "", "d88info: unknown option: --colour\n" + usage},
           {{"-map.d88"}, 1, "", "d88info: unknown option: -map.d88\n" + usage},
           {{"--", "-map.d88", "--map"}, 1, "", several + usage},
           {{"--map", "--", "-map.d88"}, 0, mappedMinus, ""},
           {{"-C", "dir", "image.d88"}, 1, "", "d88info: unknown option: -C\n" + usage},
           {{"--force", "image.d88"}, 1, "", "d88info: unknown option: --force\n" + usage},
           {{"image.d88", "-f"}, 1, "", "d88info: unknown option: -f\n" + usage},
           {{"--image", "1", "image.d88"},
            1,
            "file: \"image.d88\"" + images +
                "\n\nquorlin would write nothing: no image 1 in the "
                "file; it holds one image, image 0\n",
            ""},
           {{"--image=64", "image.d88"},
            1,
            "",
            "d88info: --image needs a number from 0 to 63: 64\n" + usage},
           {{"image.d88", "--image"},
            1,
            "",
            "d88info: --image needs a number from 0 to 63\n" + usage},
           {{"--image", "0", "image.d88"}, 0, report.out, ""},
           {{"--image=00", "--json", "image.d88"}, 0, json.out, ""},
           {{"image.d88", "image.d88"}, 1, "", several + usage},
           {{"image.d88", "--help"}, 1, "", usage},
           {{"--map", "--json", "image.d88"},
            1,
            "",
            "d88info: --map does not go with --json\n" + usage},
           {{"--json", "image.d88", "--map"},
            1,
            "",
            "d88info: --json does not go with --map\n" + usage},
           {{"--json"}, 1, "", usage},
           {{"--json", "missing.d88"},
            1,
            "",
            "d88info: cannot open missing.d88 as a D88 file: " +
                d88test::SystemReason("No such file or directory") + "\n"},
       }) {
    // The joined arguments make the failing row known; the rows have no names of their own.
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const auto result = d88test::RunProgram(D88INFO_BINARY, c.args, input_.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_TRUE(d88test::MessagesMatch(result.err, c.err)) << result.err;
  }
}

TEST_F(D88InfoTest, MapColoursOnATerminalThatShowsIt) {
  QUORLIN_SKIP_ON_WINDOWS("the terminal is util-linux's script, run on the build machine");
  // script(1) is what provides the terminal, so without it there is nothing to test and the test
  // is skipped, not failed.
  if (std::system("script --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no script(1) to give the map a terminal";
  }
  ASSERT_TRUE(d88test::WriteFile(input_.File("image.d88"), DamagedForMap()));
  struct Case {
    const char* environment;
    bool colour;
  };
  // On a terminal the colour depends on TERM, which must be set and not "dumb", unless a variable
  // decides. The rows with CLICOLOR_FORCE=0 and an empty NO_COLOR show that these two values count
  // as not being set.
  for (const Case& c : {
           Case{"TERM=xterm", true},
           Case{"TERM=dumb", false},
           Case{"TERM=", false},
           Case{"TERM=xterm CLICOLOR_FORCE=0", true},  // 0 forces nothing
           Case{"TERM=dumb CLICOLOR_FORCE=0", false},
           Case{"TERM=dumb CLICOLOR_FORCE=1", true},
           Case{"TERM=xterm NO_COLOR=", true},  // empty is unset
           Case{"TERM=xterm NO_COLOR=1", false},
       }) {
    SCOPED_TRACE(c.environment);
    // script(1) gives d88info a terminal as standard output.
    const std::string command = "cd '" + input_.path() + "' && env -u NO_COLOR -u CLICOLOR_FORCE " +
                                c.environment +
                                " script -qec '" D88INFO_BINARY " --map image.d88' /dev/null";
    // The command starts by removing both colour variables and then sets those of the row, so the
    // outcome does not depend on how the tests were started. The paths stand in single quotes and
    // must not hold one themselves.
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    // fread gives 0 at the end of the output and also on an error; the check for the map's heading
    // below catches an output that came to nothing.
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    pclose(pipe);
    ASSERT_NE(out.find("map of image 0"), std::string::npos) << out;
    // A comparison of two truth values: the sequence has to be there when colour is expected and
    // has to be missing when it is not.
    EXPECT_EQ(out.find("\x1b[1;31mDE?\x1b[0m") != std::string::npos, c.colour);
    // The legend's marks look as the cells do.
    EXPECT_EQ(out.find("\x1b[1;31m? \x1b[0m missing") != std::string::npos, c.colour);
  }
}

TEST_F(D88InfoTest, DecodedNamesBeyondAsciiReachOnlyATerminalThatShowsThem) {
  QUORLIN_SKIP_ON_WINDOWS("the terminal is util-linux's script, run on the build machine");
  // 81 4A is U+309B (E3 82 9B in UTF-8, whose last byte is the 8-bit CSI):
  // the name decodes to "゛2J゛H", a clear screen to a terminal that obeys
  // 8-bit controls, where only ASCII is shown.
  ASSERT_TRUE(d88test::WriteFile(input_.File("image.d88"),
                                 d88test::SampleImage().Name("\x81J2J\x81JH").Build()));
  // Split because the digit 2 after \x9B would be read as part of the escape.
  const std::string kept =
      "\"\xE3\x82\x9B"
      "2J\xE3\x82\x9BH\"";
  const std::string escaped = "\"\\xE3\\x82\\x9B2J\\xE3\\x82\\x9BH\"";
  struct Case {
    const char* locale;
    bool terminal;
    bool kept;
  };
  // Three rows cover the rule: a terminal in the C locale gets the escaped form, a terminal with
  // UTF-8 gets the characters, and a pipe gets the characters even in the C locale, since a
  // program reading it obeys no controls.
  for (const Case& c : {Case{"LC_ALL=C", true, false}, Case{"LC_ALL=C.UTF-8", true, true},
                        Case{"LC_ALL=C", false, true}}) {
    SCOPED_TRACE(std::string(c.locale) + (c.terminal ? " on a terminal" : " to a pipe"));
    for (const char* form : {"", "--map"}) {
      std::vector<std::string> args = {"image.d88"};
      // An empty form stands for the plain report. It must not be passed on as an argument, since
      // an empty string would count as a second file name.
      if (form[0] != '\0') args.insert(args.begin(), form);
      std::string report;
      if (c.terminal) {
        bool available = true;
        report =
            d88test::RunOnTerminal(D88INFO_BINARY, args, input_.path(), {c.locale}, &available);
        if (!available) GTEST_SKIP() << "no script(1) to give d88info a terminal";
      } else {
        d88test::RunOptions options;
        options.environment = {c.locale};
        report = d88test::RunProgram(D88INFO_BINARY, args, input_.path(), options).out;
      }
      // Both directions are checked, so a name printed in one form in one place and in the other
      // elsewhere is caught.
      EXPECT_NE(report.find(c.kept ? kept : escaped), std::string::npos) << report;
      EXPECT_EQ(report.find(c.kept ? escaped : kept), std::string::npos);
    }
  }
}

TEST_F(D88InfoTest, TracksAsReadLineUpUnderTheirHeadingInEveryLanguage) {
  // A flux file of two tracks, one of them read twice alike.
  std::vector<d88test::ScpTrack> tracks;
  for (int track = 0; track < 2; ++track) {
    // Two readings of the same records for each track, as a flux dump holds several turns of the
    // disk.
    tracks.push_back(
        d88test::ScpTrack{track, {d88test::StandardTrack(track), d88test::StandardTrack(track)}});
  }
  ASSERT_TRUE(d88test::WriteFile(input_.File("disk.scp"), d88test::ScpFile(tracks)));
  // Where each column ends on a terminal, a character beyond ASCII two wide.
  const auto ends = [](const std::string& line) {
    std::vector<size_t> found;
    size_t width = 0;
    for (size_t i = 0; i < line.size();) {
      const unsigned char lead = static_cast<unsigned char>(line[i]);
      // The lead byte of a UTF-8 character tells its length: E3 gives 3, so the loop steps over
      // the whole character at once and never stops inside one.
      const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      // Counts two for a character beyond ASCII, which is right for the Japanese headings. "トラック
      // C" gives 8 for the four characters, then 2 spaces and the C: the columns end at 8 and 11.
      width += length == 1 ? 1 : 2;
      i += length;
      // A column ends before two spaces or at the line's end.
      if (line[i - 1] != ' ' && (i == line.size() || line.compare(i, 2, "  ") == 0)) {
        // A single space does not end a column, so a heading of two words counts as one. The test
        // for a space in front keeps a wide gap from being counted again at each of its spaces.
        found.push_back(width);
      }
    }
    return found;
  };
  for (const char* language : {"LANGUAGE=en", "LANGUAGE=ja"}) {
    SCOPED_TRACE(language);
    d88test::RunOptions options;
    // LC_ALL sets the character set and LANGUAGE the language of the texts, so the two rounds
    // differ in the translation alone.
    options.environment = {"LC_ALL=C.UTF-8", language};
    const auto report = d88test::RunProgram(D88INFO_BINARY, {"disk.scp"}, input_.path(), options);
    ASSERT_EQ(report.status, 2) << report.err;  // two tracks: the outputs incomplete
    std::vector<std::string> lines;
    // Cuts the output at each newline. `at` steps past the newline, and text behind the last one
    // would be left out.
    for (size_t at = 0, end; (end = report.out.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(report.out.substr(at, end - at));
    }
    ASSERT_GE(lines.size(), 3u);
    // The heading, then a row for each track: seven columns, the second
    // (the encoding) left-aligned, the others right-aligned under theirs.
    const std::string& heading = lines[lines.size() - 3];
    const std::vector<size_t> columns = ends(heading);
    // Seven ends in the heading mean that no two headings have run together, which comes before
    // any comparison by index.
    ASSERT_EQ(columns.size(), 7u) << heading;
    // The rows are taken from the end of the output, so the table has to stay the last thing in
    // the report.
    for (size_t k = lines.size() - 2; k < lines.size(); ++k) {
      const std::vector<size_t> row = ends(lines[k]);
      ASSERT_EQ(row.size(), 7u) << lines[k];
      for (size_t c = 0; c < 7; ++c) {
        // The encoding is left-aligned, and its end moves with the length of the word, so its end
        // says nothing about the alignment.
        if (c == 1) continue;
        EXPECT_EQ(row[c], columns[c]) << heading << "\n" << lines[k];
      }
    }
  }
}

TEST_F(D88InfoTest, MapRowsLineUpUnderTheirHeadingInEveryLanguage) {
  ASSERT_TRUE(d88test::WriteFile(input_.File("image.d88"), d88test::SampleImage().Build()));
  // Columns as a terminal shows them: the heading's characters beyond
  // ASCII (トラック) are each two wide.
  const auto columns = [](const std::string& text) {
    // The same way of measuring as in the test before, but for one width: トラック takes 12 bytes and
    // 8 columns, where "track" takes 5 of each. Counting bytes would put the heading out of line
    // by four.
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      width += length == 1 ? 1 : 2;
      i += length;
    }
    return width;
  };
  for (const char* language : {"LANGUAGE=en", "LANGUAGE=ja"}) {
    SCOPED_TRACE(language);
    d88test::RunOptions options;
    options.environment = {"LC_ALL=C.UTF-8", language};
    const auto map =
        d88test::RunProgram(D88INFO_BINARY, {"--map", "image.d88"}, input_.path(), options);
    ASSERT_EQ(map.status, 0);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = map.out.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(map.out.substr(at, end - at));
    }
    size_t heading = 0;
    // The heading is found by the columns after its first word, because that word is translated
    // and the rest is not.
    while (heading < lines.size() && lines[heading].find("   C   H  R  1") == std::string::npos) {
      ++heading;
    }
    ASSERT_LT(heading, lines.size()) << map.out;
    // R 1's number ends where the code of each row's first cell ends.
    const std::string& head = lines[heading];
    // Measures up to and with the 1 of "R  1", whose length is 4. In English that is 5 + 4 + 4 + 3
    // + 3 = 19 columns.
    const size_t one = columns(head.substr(0, head.find("R  1") + 4));
    int rows = 0;
    // The rows end at the first empty line; the legend after it is not measured.
    for (size_t k = heading + 1; k < lines.size() && !lines[k].empty(); ++k, ++rows) {
      const std::string& row = lines[k];
      size_t at = 0;
      // Steps over the track, C and H, each a run of spaces and then digits. `at` is left just
      // behind H, whatever the widths are.
      for (int number = 0; number < 3; ++number) {
        while (at < row.size() && row[at] == ' ') ++at;
        while (at < row.size() && row[at] >= '0' && row[at] <= '9') ++at;
      }
      // Behind H come 3 columns under the R of the heading, a space and the two characters of the
      // code. In English H ends at 13, and 13 + 3 + 1 + 2 = 19 is where the 1 ends.
      EXPECT_EQ(columns(row.substr(0, at)) + 3 + 1 + 2, one) << head << "\n" << row;
    }
    // One row for each track quorlin reads: 0, 3, 14, 15 and 48 to 52. It also makes sure the loop
    // above has compared something.
    EXPECT_EQ(rows, 9);
  }
}

TEST_F(D88InfoTest, MapRowsHaveEveryColumn) {
  // With track 49 gone there is no record to tell its columns from, so the row has to be drawn
  // from the plan: R 1 to 15 are wanted by MUS05 to MUS09, three each, and R 16 by none.
  const auto result = RunOn(PlanImage().RemoveTrack(49).Build(), {"--map"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.out.find("   49  24   1    05? 05? 05? 06? 06? 06? 07? 07? 07? 08? 08? 08? "
                            "09? 09? 09? ..\n"),
            std::string::npos)
      << result.out;
  // The two dots are used in this map, so the legend has to explain them.
  EXPECT_NE(result.out.find("\n.. an R that no record of the track carries and no output uses\n"),
            std::string::npos);
  // The legend's marks in the cells' colours.
  d88test::RunOptions forced;
  forced.environment = {"CLICOLOR_FORCE=1", "NO_COLOR="};
  const auto coloured =
      d88test::RunProgram(D88INFO_BINARY, {"image.d88", "--map"}, input_.path(), forced);
  // The newline in front ties the match to the legend, where a mark starts its line; in a cell the
  // code comes before it.
  EXPECT_NE(coloured.out.find("\n\x1b[1;31m? \x1b[0m missing"), std::string::npos) << coloured.out;
  EXPECT_NE(coloured.out.find("\n\x1b[35m! \x1b[0m flagged"), std::string::npos);
}

TEST_F(D88InfoTest, FileLineKeepsNamesInAnyLanguage) {
  QUORLIN_SKIP_ON_WINDOWS("the name's bytes reach a Windows program as UTF-16");
  // "ゲーム 1.d88" in UTF-8; quotes, backslashes and control bytes escaped.
  const std::string name = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 1\"\\\x1B.d88";
  // The name is used as a real file name, control byte included, which a POSIX file system allows.
  ASSERT_TRUE(d88test::WriteFile(input_.File(name), PlanImage().Build()));
  const auto result = d88test::RunProgram(D88INFO_BINARY, {name}, input_.path());
  EXPECT_EQ(result.status, 0) << result.err;
  // The file line is the first of the output. Characters of valid UTF-8 pass as they are, while
  // the quote, the backslash and the control byte are escaped.
  EXPECT_EQ(
      result.out.rfind("file: \"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 1\\\"\\\\\\x1B.d88\"\n", 0),
      0u)
      << result.out;
  // The C1 controls, as a byte and as UTF-8, in the report and the JSON;
  // the JSON text keeps what the report keeps.
  const std::string c1 =
      "\x9B"
      "2J \xC2\x9B"
      "2J \xE3\x82\xA2\xF0\x9F\x92\xBE.d88";
  // The name holds the control 9B twice, once as a bare byte that is not valid UTF-8 and once as
  // C2 9B, its valid encoding. Both are to be escaped, and the two printable characters behind
  // them kept.
  ASSERT_TRUE(d88test::WriteFile(input_.File(c1), PlanImage().Build()));
  const auto report = d88test::RunProgram(D88INFO_BINARY, {c1}, input_.path());
  EXPECT_EQ(
      report.out.rfind("file: \"\\x9B2J \\xC2\\x9B2J \xE3\x82\xA2\xF0\x9F\x92\xBE.d88\"\n", 0), 0u)
      << report.out;
  const auto json = d88test::RunProgram(D88INFO_BINARY, {"--json", c1}, input_.path());
  // The backslashes of the escapes are themselves escaped in JSON. The last character, F0 9F 92
  // BE, is U+1F4BE and lies beyond 16 bits, so it is written as two surrogates: 1F4BE less 10000
  // is F4BE, which splits into D83D and DCBE.
  EXPECT_NE(json.out.find("\"text\":\"\\\\x9B2J \\\\xC2\\\\x9B2J \\u30a2\\ud83d\\udcbe.d88\""),
            std::string::npos)
      << json.out.substr(0, 200);
}

}  // namespace

namespace {

// What testing/json_summary.py makes of d88info's JSON document on `image`,
// or the empty string when it could not parse it.
std::string JsonSummary(const std::string& dir, const std::string& image) {
  // The exit status is not looked at here, since d88info prints its document for images with
  // nothing to cut as well; the callers compare the status themselves.
  const auto json = d88test::RunProgram(D88INFO_BINARY, {"--json", image}, dir);
  const std::string document = dir + "/report.json";
  // The document goes through a file in `dir`, which the next call writes over. A failed write
  // gives the empty string, like a document that does not parse.
  if (!d88test::WriteFile(document, Bytes(json.out.begin(), json.out.end()))) return "";
  const std::string command =
      "python3 '" QUORLIN_SOURCE_DIR "/testing/json_summary.py' '" + document + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string summary;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) summary.append(chunk, got);
  // pclose hands back the script's exit status. Output from a script that failed halfway is thrown
  // away, so a caller never compares half a summary.
  return pclose(pipe) == 0 ? summary : "";
}

// Scans one made-up collection in many ways. The lines expected for each file are set up once and
// then compared for several job counts and spellings of the folder; the JSON forms and the exit
// statuses are checked on the same files.
TEST_F(D88InfoTest, ScanSaysWhichImagesQuorlinWouldCut) {
  QUORLIN_SKIP_ON_WINDOWS("the folders are made and named on the build machine");
  // A folder of the dumps a collection holds: the disk, a damaged copy, a
  // disk of filler, another disk, a file of two with the data in image 1,
  // an empty file, a folder named like a dump, a file of another name.
  Bytes filler = d88test::SampleImage().Build();
  ImageBuilder blank = d88test::SampleImage();
  // All 80 tracks are filler, so this disk has data nowhere, not even on tracks quorlin does not
  // read.
  for (int track = 0; track < 80; ++track) blank.Track(track, d88test::FillerTrack(track, 0xE5));
  ImageBuilder other = d88test::SampleImage();
  // Starts at 1 and leaves track 0 alone. VOICE then holds data, but none of the outputs on tracks
  // 48 to 52 does, and that is what makes it look like another disk.
  for (int track = 1; track < 80; ++track) other.Track(track, d88test::FillerTrack(track, 0xE5));
  auto track49 = d88test::StandardTrack(49);
  // R 11 to 16 are gone. MUS08 takes R 10 to 12 and MUS09 takes R 13 to 15, so two outputs are
  // incomplete.
  track49.resize(10);
  const std::string dir = input_.File("dumps");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  // A folder whose name ends like a dump's must be walked as a folder. It is empty, and so adds no
  // line and no file to the count.
  ASSERT_EQ(mkdir((dir + "/x.d88").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_TRUE(d88test::WriteFile(dir + "/a-good.d88", d88test::SampleImage().Build()));
  ASSERT_TRUE(d88test::WriteFile(dir + "/sub/damaged.D88",
                                 d88test::SampleImage().Track(49, track49).Build()));
  ASSERT_TRUE(d88test::WriteFile(dir + "/blank.d77", blank.Build()));
  ASSERT_TRUE(d88test::WriteFile(dir + "/other.1DD", other.Build()));
  ASSERT_TRUE(d88test::WriteFile(dir + "/two.d88",
                                 d88test::Concat(blank.Build(), d88test::SampleImage().Build())));
  ASSERT_TRUE(d88test::WriteFile(dir + "/empty.d88", {}));
  // A good image under a name that is no dump's: the walk has to pass over it, and the expected
  // lines do not have it.
  ASSERT_TRUE(d88test::WriteFile(dir + "/notes.txt", d88test::SampleImage().Build()));
  // Named on the command line itself, it is read although its ending is not one the walk looks
  // for.
  const std::string named = input_.File("named.img");  // read whatever its name
  ASSERT_TRUE(d88test::WriteFile(named, d88test::SampleImage().Build()));
  const std::string anotherDisk =
      "quorlin would write nothing: none of the outputs on tracks 48 to 52 holds data, only "
      "filler: this looks like another disk";
  const std::string fillerOnly =
      "quorlin would write nothing: no output holds data in the image, only filler bytes";
  // The answer first on each line: cut, or why not.
  const std::string cutLines =
      dir + "/a-good.d88: image 0: quorlin would cut it: all 24 outputs complete\n" + dir +
      "/sub/damaged.D88: image 0: quorlin would cut it: 2 of 24 outputs incomplete\n" + dir +
      "/two.d88: image 1: quorlin would cut it: all 24 outputs complete\n" + named +
      ": image 0: quorlin would cut it: all 24 outputs complete\n";
  // The lines are in the byte order of the paths within the folder, and the arguments keep their
  // own order, so named.img comes last. The folder sub is sorted in among the files around it.
  const std::string lines =
      dir + "/a-good.d88: image 0: quorlin would cut it: all 24 outputs complete\n" + dir +
      "/blank.d77: image 0: " + fillerOnly + "\n" + dir +
      "/empty.d88: no disk image in the file\n" + dir + "/other.1DD: image 0: " + anotherDisk +
      "\n" + dir + "/sub/damaged.D88: image 0: quorlin would cut it: 2 of 24 outputs incomplete\n" +
      dir + "/two.d88: image 0: " + fillerOnly + "\n" + dir +
      "/two.d88: image 1: quorlin would cut it: all 24 outputs complete\n" + named +
      ": image 0: quorlin would cut it: all 24 outputs complete\n";
  // Seven files, and seven images by chance: empty.d88 has none and two.d88 has two. Four can be
  // cut: a-good, damaged, the second of two.d88 and named.
  const std::string answer =
      "scanned 7 files, 7 images; quorlin would cut 4 of them: 3 complete, 1 incomplete\n";
  // The number of jobs must not show in the output. Files may be finished in any order, but the
  // lines have to come out in path order.
  for (const char* jobs : {"-j1", "-j8", "-j9", "-j15"}) {
    SCOPED_TRACE(jobs);
    const auto scan =
        d88test::RunProgram(D88INFO_BINARY, {"--scan", jobs, dir, named}, input_.path());
    // One incomplete image does not change the status to 2 as long as another is complete.
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(scan.err, "");
    EXPECT_EQ(scan.out, lines + answer);
  }
  // With JSON, the objects of files quorlin would cut an image of and of
  // the file that could not be opened.
  const auto jsonCut = d88test::RunProgram(
      D88INFO_BINARY, {"--scan", "--json", "--would-cut", dir, input_.File("missing.d88")},
      input_.path());
  std::vector<std::string> objects;
  for (size_t at = 0, end; (end = jsonCut.out.find('\n', at)) != std::string::npos; at = end + 1) {
    objects.push_back(jsonCut.out.substr(at, end - at));
  }
  // Of the files, a-good, damaged and two have an image to cut. The fourth object is the missing
  // file, which --would-cut keeps, so that a failure is not lost.
  ASSERT_EQ(objects.size(), 4u) << jsonCut.out;
  EXPECT_NE(objects[0].find("a-good.d88"), std::string::npos);
  EXPECT_NE(objects[1].find("sub/damaged.D88"), std::string::npos);
  EXPECT_NE(objects[2].find("two.d88"), std::string::npos);
  EXPECT_NE(objects[3].find("\"openFailure\""), std::string::npos);
  // Only the images quorlin would cut, and the same answer.
  const auto cutOnly =
      d88test::RunProgram(D88INFO_BINARY, {"--scan", "--would-cut", dir, named}, input_.path());
  EXPECT_EQ(cutOnly.status, 0);
  // The closing line still counts what the scan went through, not just the lines that were shown.
  EXPECT_EQ(cutOnly.out, cutLines + answer);
  // Only damaged ones: 2; none: 1, with the file that could not be opened.
  const auto damaged = d88test::RunProgram(D88INFO_BINARY, {"--scan", dir + "/sub"}, input_.path());
  // The scan reaches one image, and it is incomplete, so the status says so.
  EXPECT_EQ(damaged.status, 2);
  const auto none = d88test::RunProgram(
      D88INFO_BINARY, {"--scan", dir + "/blank.d77", input_.File("missing.d88")}, input_.path());
  EXPECT_EQ(none.status, 1);
  // An unreadable file is named on its own line and counted again at the end. It is counted as
  // scanned, which makes 2 files, but brings no image.
  EXPECT_TRUE(d88test::MessagesMatch(
      none.out, dir +
                    "/blank.d77: image 0: quorlin would write nothing: no output holds data in the "
                    "image, only filler bytes\ncannot open " +
                    input_.File("missing.d88") +
                    " as a D88 file: " + d88test::SystemReason("No such file or directory") +
                    "\nscanned 2 files, 1 image; quorlin would cut none of them\n1 file could not "
                    "be read\n"))
      << none.out;

  // A folder named with a slash at its end: the same names.
  const auto slashed =
      d88test::RunProgram(D88INFO_BINARY, {"--scan", dir + "/", named}, input_.path());
  // Joining "dumps/" and a name with another slash would give a doubled one; the comparison with
  // the same lines rules that out.
  EXPECT_EQ(slashed.out, lines + answer);
  // As many processors as there may be: the same lines.
  const auto most =
      d88test::RunProgram(D88INFO_BINARY, {"--scan", "-j256", dir, named}, input_.path());
  EXPECT_EQ(most.status, 0);
  EXPECT_EQ(most.out, lines + answer);

  // JSON Lines: one object per file, nothing else; each one a JSON
  // document, a file that cannot be opened included.
  const auto opened = d88test::RunProgram(
      D88INFO_BINARY, {"--scan", "--json", dir, input_.File("missing.d88")}, input_.path());
  EXPECT_EQ(opened.status, 0);
  const std::string jsonLines = input_.File("scan.jsonl");
  ASSERT_TRUE(d88test::WriteFile(jsonLines, Bytes(opened.out.begin(), opened.out.end())));
  // Looking up the size in each object makes the parser fail when one lacks it, the object of the
  // missing file included. What it prints is the number of objects with openFailure, which has to
  // be 1.
  const std::string parse =
      "python3 -c 'import json, sys; "
      "files = [json.loads(line) for line in open(sys.argv[1])]; "
      "sizes = [f[\"file\"][\"size\"] for f in files]; "
      "print(sum(\"openFailure\" in f for f in files))' '" +
      jsonLines + "'";
  std::FILE* parser = popen(parse.c_str(), "r");
  ASSERT_NE(parser, nullptr);
  char parsed[64] = {};
  // One byte less than the buffer is read, which leaves the last one zero.
  const size_t got = std::fread(parsed, 1, sizeof parsed - 1, parser);
  EXPECT_EQ(pclose(parser), 0) << opened.out;
  // pclose comes before this comparison because it waits for the parser and gives its status; the
  // text has been read by then.
  EXPECT_EQ(std::string(parsed, got), "1\n");
  const auto json = d88test::RunProgram(D88INFO_BINARY, {"--scan", "--json", dir}, input_.path());
  EXPECT_EQ(json.status, 0);
  size_t count = 0;
  // Each turn takes one line and counts it. A last line without its newline fails the check
  // inside, since a reader of JSON Lines could not tell whether it is whole.
  for (size_t at = 0; at < json.out.size(); ++count) {
    const size_t end = json.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string object = json.out.substr(at, end - at);
    EXPECT_EQ(object.rfind("{\"format\":2,\"file\":{\"path\":", 0), 0u) << object;
    EXPECT_EQ(object.back(), '}');
    at = end + 1;
  }
  // The six dump files under the folder; named.img was not given this time, and neither notes.txt
  // nor the folder x.d88 is among them.
  EXPECT_EQ(count, 6u);
  EXPECT_NE(json.out.find("\"image\":1,\"quorlin\":{\"exitStatus\":0,"), std::string::npos);
  EXPECT_NE(json.out.find("\"cut\":true}"), std::string::npos);
  // The image to try is said on image 0's part of the file's line alone.
  const size_t two = json.out.find("two.d88\"");
  ASSERT_NE(two, std::string::npos);
  // Cuts out the line of two.d88 and splits it where image 1 begins. Image 0 has to point to image
  // 1 as the one to try, and image 1, which can be cut, has to point to none.
  const std::string twoLine = json.out.substr(two, json.out.find('\n', two) - two);
  const size_t second = twoLine.find("{\"image\":1,");
  ASSERT_NE(second, std::string::npos) << twoLine;
  EXPECT_NE(twoLine.substr(0, second).find("\"tryImage\":1,"), std::string::npos) << twoLine;
  EXPECT_NE(twoLine.substr(second).find("\"tryImage\":null,"), std::string::npos) << twoLine;

  // What --scan does not take.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string usage =
      "Usage: d88info [--map | --json] [--image N] [--merge] IMAGE.d88 ...\n       d88info "
      "[--json] [--would-cut] [-j N] --scan PATH...\nTry 'd88info --help' for more information.\n";
  // The numbers next to the limits, 0 and 257, are refused with the value named, and a missing
  // value is refused without one. Options that do not go with --scan are named whatever the order,
  // and -j without --scan gives just the usage.
  for (const Case& c : std::vector<Case>{
           {{"--scan", "-j", "0", dir}, "d88info: -j needs a number from 1 to 256: 0\n" + usage},
           {{"--scan", "-j257", dir}, "d88info: -j needs a number from 1 to 256: 257\n" + usage},
           {{"--scan", dir, "-j"}, "d88info: -j needs a number from 1 to 256\n" + usage},
           {{"--scan", "--map", dir}, "d88info: --scan does not go with --map\n" + usage},
           {{"--scan", "--merge", dir, dir}, "d88info: --scan does not go with --merge\n" + usage},
           {{"--image", "1", "--scan", dir}, "d88info: --scan does not go with --image\n" + usage},
           {{"--scan", "--json", "--map", dir}, "d88info: --scan does not go with --map\n" + usage},
           {{"--scan"}, usage},
           {{"-j", "2", dir}, usage},
       }) {
    const auto refused = d88test::RunProgram(D88INFO_BINARY, c.args, input_.path());
    EXPECT_EQ(refused.status, 1);
    // Nothing on standard output shows that an argument is refused before the scan has begun.
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, c.err);
  }
  (void)filler;
}

TEST_F(D88InfoTest, AScanSaysEachFolderItCannotReadInBothForms) {
  QUORLIN_SKIP_ON_WINDOWS("the folder's permissions are the build machine's");
  // Folders its user may not list, beside a dump and a file it may not
  // read: run as another user where the test runs as root, whom no
  // permission stops.
  const std::string dir = input_.File("dumps");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  // The readable dump is there so that the scan has an image to cut: its status then stays 0
  // despite the failures around it.
  ASSERT_TRUE(d88test::WriteFile(dir + "/a-good.d88", d88test::SampleImage().Build()));
  ASSERT_TRUE(d88test::WriteFile(dir + "/b-locked.d88", d88test::SampleImage().Build()));
  // Set outright, so that the umask of the test run does not decide whether another user can read
  // this file.
  ASSERT_EQ(chmod((dir + "/a-good.d88").c_str(), 0644), 0);
  ASSERT_EQ(chmod((dir + "/b-locked.d88").c_str(), 0), 0);
  for (const char* folder : {"/locked", "/sub", "/sub/deeper"}) {
    // Made in this order because /sub has to exist before /sub/deeper. The permissions are taken
    // away afterwards, when nothing more has to be created inside.
    ASSERT_EQ(mkdir((dir + folder).c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod((dir + "/locked").c_str(), 0), 0);
  ASSERT_EQ(chmod((dir + "/sub/deeper").c_str(), 0), 0);
  // The other user has to be able to pass through the test's directory to reach the dumps and the
  // program.
  ASSERT_EQ(chmod(input_.path().c_str(), 0755), 0);
  d88test::RunOptions options;
  std::string program = D88INFO_BINARY;
  if (geteuid() == 0) {
    options.unprivileged = true;
    program = input_.File("d88info");
    // A copy is run because the build directory may be closed to the other user. A file written
    // this way is not executable yet, hence the chmod.
    ASSERT_TRUE(d88test::WriteFile(program, d88test::ReadFile(D88INFO_BINARY)));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  }
  const std::string denied = d88test::SystemReason("Permission denied");
  // Counted as folders, apart from the files; the status by the images.
  const auto text = d88test::RunProgram(program, {"--scan", dir}, input_.path(), options);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  // Failures stand in path order among the results, on standard output. The locked file is one of
  // the 2 files scanned, and the folders have a count of their own; the folder inside sub is found
  // although its neighbour could not be read.
  EXPECT_EQ(text.out, dir +
                          "/a-good.d88: image 0: quorlin would cut it: all 24 outputs complete\n" +
                          "cannot open " + dir + "/b-locked.d88 as a D88 file: " + denied + "\n" +
                          "cannot read the folder " + dir + "/locked: " + denied + "\n" +
                          "cannot read the folder " + dir + "/sub/deeper: " + denied + "\n" +
                          "scanned 2 files, 1 image; quorlin would cut 1 of them: 1 complete, 0 "
                          "incomplete\n1 file could not be read\n2 folders could not be read\n");
  // One folder alone: the status of a scan without a cut image.
  const auto one =
      d88test::RunProgram(program, {"--scan", dir + "/locked"}, input_.path(), options);
  // No image was cut, so the status is 1, and the counts of files and images are both zero.
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.out, "cannot read the folder " + dir + "/locked: " + denied +
                         "\nscanned 0 files, 0 images; quorlin would cut none of them\n1 folder "
                         "could not be read\n");
  // Each folder its own line of JSON, in path order among the files'.
  const auto json = d88test::RunProgram(program, {"--scan", "--json", dir}, input_.path(), options);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  std::vector<std::string> lines;
  // Each line has to end in a newline, as in the scan test above; without one the loop stops the
  // test and does not run on.
  for (size_t at = 0; at < json.out.size();) {
    const size_t end = json.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(json.out.substr(at, end - at));
    at = end + 1;
  }
  // A path as JSON writes one of plain ASCII: its bytes and its text.
  const auto jsonPath = [](const std::string& path) {
    // Each byte becomes two lower-case hex digits, high half first: 'a' is 0x61 and gives "61".
    // The text is copied without escaping, so the function serves for paths free of quotes and
    // backslashes.
    std::string hex;
    for (const unsigned char byte : path) {
      hex += "0123456789abcdef"[byte >> 4];
      hex += "0123456789abcdef"[byte & 15];
    }
    return "{\"hex\":\"" + hex + "\",\"text\":\"" + path + "\"}";
  };
  // Two files and two folders. The folder sub itself was read, so it has no line.
  ASSERT_EQ(lines.size(), 4u) << json.out;
  EXPECT_EQ(lines[0].rfind("{\"format\":2,\"file\":{\"path\":" + jsonPath(dir + "/a-good.d88"), 0),
            0u);
  EXPECT_EQ(
      lines[1].rfind("{\"format\":2,\"file\":{\"path\":" + jsonPath(dir + "/b-locked.d88"), 0), 0u);
  // In the JSON the reason is plain English text, without the system's own wording that
  // SystemReason gives for the text form.
  EXPECT_EQ(lines[2], "{\"format\":2,\"folder\":{\"path\":" + jsonPath(dir + "/locked") +
                          "},\"openFailure\":{\"reason\":\"Permission denied\"}}");
  EXPECT_EQ(lines[3], "{\"format\":2,\"folder\":{\"path\":" + jsonPath(dir + "/sub/deeper") +
                          "},\"openFailure\":{\"reason\":\"Permission denied\"}}");
  // The permissions are given back so that the folders can be listed when input_ is removed at the
  // end of the test.
  ASSERT_EQ(chmod((dir + "/locked").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir + "/sub/deeper").c_str(), 0755), 0);
}

// A walk that recursed, kept a descriptor open for each level or opened full paths would fail on
// this tree. The scan has to get by with a small stack, fewer descriptors than there are levels,
// and names relative to an open folder.
TEST_F(D88InfoTest, AScanWalksATreeDeeperThanAPathCanNameWithLittleStackAndFewFiles) {
  QUORLIN_SKIP_ON_WINDOWS("the tree is made through descriptors of the build machine");
  // 2,000 folders one in another, 8,000 bytes of path to the dump at the
  // bottom: made through descriptors, as no path reaches it.
  const std::string top = input_.File("deep");
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  int at = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_NE(at, -1);
  std::string path = top;
  for (int level = 0; level < 2000; ++level) {
    ASSERT_EQ(mkdirat(at, "ddd", 0755), 0);
    // The next folder is opened relative to the one at hand, which is then closed. One descriptor
    // stays open from step to step, so the test itself does not run out of them at 2,000 levels.
    const int next = openat(at, "ddd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    ASSERT_NE(next, -1);
    at = next;
    // Four bytes a level, 8,000 in all. The string is kept for the expected output alone and is
    // never passed to a system call.
    path += "/ddd";
  }
  const Bytes image = d88test::SampleImage().Build();
  // O_EXCL makes it certain that the file is new. It stays open when its folder is closed, as the
  // descriptor no longer needs the folder.
  const int file = openat(at, "disk.d88", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  close(at);
  ASSERT_NE(file, -1);
  ASSERT_EQ(write(file, image.data(), image.size()), static_cast<ssize_t>(image.size()));
  ASSERT_EQ(close(file), 0);
  // ulimit -s 256 -n 64, at -j 16.
  d88test::RunOptions options;
  // 64 descriptors are shared by 16 jobs and the walk, far fewer than the 2,000 folders on the way
  // down.
  options.stackLimit = 256 * 1024;
  options.openFilesLimit = 64;
  const auto scan =
      d88test::RunProgram(D88INFO_BINARY, {"--scan", "-j16", top}, input_.path(), options);
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.err, "");
  // The path is printed in full, although it is longer than the system takes in one call.
  EXPECT_EQ(scan.out, path +
                          "/disk.d88: image 0: quorlin would cut it: all 24 outputs complete\n"
                          "scanned 1 file, 1 image; quorlin would cut 1 of them: 1 complete, 0 "
                          "incomplete\n");
}

// The progress line appears on a terminal when a scan takes long, so the test first has to make a
// scan that is slow on any machine. It then checks the line's text, that it is erased, and that it
// stays away where it cannot be redrawn.
TEST_F(D88InfoTest, ALongScanSaysHowFarItHasGotOnATerminal) {
  QUORLIN_SKIP_ON_WINDOWS("the terminal is util-linux's script, run on the build machine");
  // Names of one file whose walks run through 15,000 records, as many as
  // make a scan of them one at a time take well over half a second on this
  // machine, however fast it is.
  std::vector<SectorRecord> records;
  // C 99 matches no track quorlin reads, so the records are gone through without an output being
  // filled, and this image can never be cut.
  for (int i = 0; i < 15000; ++i) records.push_back({99, 0, 1, 1, 0xFFFF, Bytes(256, 0x11)});
  ImageBuilder image;
  image.Track(0, records);
  // The other 163 entries point at 0x2B0, where the records of track 0 begin. One file of about 4
  // MB is thus walked up to 164 times.
  for (int track = 1; track < 164; ++track) image.TrackEntry(track, 0x2B0);
  const std::string dir = input_.File("slow");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ASSERT_TRUE(d88test::WriteFile(dir + "/slow.d88", image.Build()));
  int names = 0;
  // Doubles the number of names until a scan takes more than a second: 600, 1200 and so on up to
  // 38400. `names` lives outside the loop, so each round adds just the names that are still
  // missing.
  for (int wanted = 600; wanted <= 40000; wanted *= 2) {
    for (; names < wanted; ++names) {
      const std::string name = dir + "/" + std::to_string(names) + ".d88";
      // Hard links cost no disk space, while to the scan each is a file of its own.
      ASSERT_EQ(link((dir + "/slow.d88").c_str(), name.c_str()), 0);
    }
    const auto started = std::chrono::steady_clock::now();
    d88test::RunProgram(D88INFO_BINARY, {"--scan", "-j1", dir}, input_.path());
    if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(1000)) break;
  }
  // First of all in byte order, a disk quorlin would cut.
  ASSERT_TRUE(d88test::WriteFile(dir + "/!.d88", d88test::SampleImage().Build()));
  // The links, slow.d88 itself and the disk just added.
  const std::string files = std::to_string(names + 2);
  bool available = true;
  const std::string terminal = d88test::RunOnTerminal(D88INFO_BINARY, {"--scan", "-j1", dir},
                                                      input_.path(), {"TERM=xterm"}, &available);
  if (!available) GTEST_SKIP() << "no script(1) to give d88info a terminal";
  // The sequence at the end clears the rest of the line, so that a shorter text leaves nothing of
  // a longer one behind.
  EXPECT_NE(terminal.find(" of " + files + " files, 1 that quorlin would cut\x1b[K"),
            std::string::npos)
      << terminal.substr(0, 300);
  // Erased before the lines and the answer.
  const size_t erased = terminal.find("\r\x1b[K" + dir);
  EXPECT_NE(erased, std::string::npos);
  // Searching from that place on shows that no progress is drawn among the results.
  EXPECT_EQ(terminal.find("that quorlin would cut\x1b[K", erased), std::string::npos);
  // Each file holds one image, so the two counts are the same number.
  EXPECT_NE(terminal.find("scanned " + files + " files, " + files +
                          " images; quorlin would cut 1 of them: 1 complete, 0 incomplete\n"),
            std::string::npos);
  // On a terminal that cannot redraw a line, and to a pipe, no such line.
  const std::string dumb = d88test::RunOnTerminal(D88INFO_BINARY, {"--scan", "-j1", dir},
                                                  input_.path(), {"TERM=dumb"}, &available);
  EXPECT_EQ(dumb.find("that quorlin would cut\x1b[K"), std::string::npos);
  EXPECT_NE(dumb.find("scanned " + files + " files"), std::string::npos);
  const auto piped = d88test::RunProgram(D88INFO_BINARY, {"--scan", "-j1", dir}, input_.path());
  // Progress on a pipe would end up in logs, so neither stream may have a trace of it; a carriage
  // return would give it away.
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out.find('\r'), std::string::npos);
}

// Marks one sector by its status and the next by its deleted mark, to show that either alone is
// enough for "flagged" and that each is named by its own flag.
TEST_F(D88InfoTest, JsonFlagsEveryRecordTheDumpMarked) {
  auto track14 = d88test::StandardTrack(14);
  track14[9].status = 0xB0;        // R 10: the status alone
  track14[10].deletedMark = 0x10;  // R 11: the mark alone
  const auto json = RunOn(PlanImage().Track(14, track14).Build(), {"--json"});
  // JSON has decimal numbers: 176 is the 0xB0 set above, and 16 further down is 0x10.
  EXPECT_NE(json.out.find("\"status\":176,\"statusMeaning\":\"data CRC error\",\"flagged\":true}"),
            std::string::npos);
  EXPECT_NE(json.out.find(
                "\"deletedMark\":16,\"deleted\":true,\"status\":0,\"statusMeaning\":\"no error\","
                "\"flagged\":true}"),
            std::string::npos)
      << json.out.substr(0, 3000);
  EXPECT_NE(json.out.find("\"status\":0,\"statusMeaning\":\"no error\",\"flagged\":false}"),
            std::string::npos);
  // The slots of DEMO cut from them name their flags.
  EXPECT_NE(json.out.find("\"flagged\":true},\"flags\":[\"status\"]}"), std::string::npos);
  EXPECT_NE(json.out.find("\"flagged\":true},\"flags\":[\"deleted\"]}"), std::string::npos);
  EXPECT_NE(json.out.find("\"flagged\":false},\"flags\":[]}"), std::string::npos);
}

// Checks the JSON against two other witnesses on the same file: quorlin's own run, by its exit
// status and shortfall lines, and the plain report, by its notes. Particular cases are also
// checked for single lines of the summary. An image added to the list goes through the general
// checks without further work.
TEST_F(D88InfoTest, JsonSaysWhatThePlainReportAndQuorlinSay) {
  QUORLIN_SKIP_ON_WINDOWS("the parser runs on the build machine beside the program");
  auto track14 = d88test::StandardTrack(14);
  // 0x47 is 71, which is how the wrong C appears in the summary, as 71/0/5/1.
  track14[4].c = 0x47;
  track14[9].status = 0xB0;
  auto track48 = d88test::StandardTrack(48);
  track48[0].data.resize(255);
  track48[5].deletedMark = 0x10;
  track48[7].density = 0x40;
  // The name has two-byte characters, a quote, a backslash and a control byte, each of which could
  // break a JSON string if it were copied as it is.
  const Bytes complete = PlanImage().Name("\x83\x51\x81\x5B\x83\x80 \"\\\x01").Build();
  Bytes truncated = complete;
  // The last 11 records take 2992 bytes, so a cut of 3000 also takes 8 bytes from R 5 of track 52,
  // which MUS21 uses.
  truncated.resize(truncated.size() - 3000);
  Bytes notD88(50000);
  // 7 and 256 have no common factor, so the bytes run through all 256 values before they repeat:
  // nonsense in each header field, but the same nonsense on each run.
  for (size_t i = 0; i < notD88.size(); ++i) notD88[i] = static_cast<uint8_t>(i * 7 + 3);
  struct Case {
    const char* what;
    Bytes image;
  };
  for (const Case& c :
       {Case{"complete, a Shift_JIS name", complete},
        Case{"a missing track", PlanImage().RemoveTrack(49).Build()},
        Case{"a wrong C and a flagged sector in DEMO", PlanImage().Track(14, track14).Build()},
        Case{"a short and a deleted sector", PlanImage().Track(48, track48).Build()},
        Case{"a truncated file", truncated}, Case{"a file with no image", Bytes(100, 0)},
        Case{"two images, write-protected and not",
             d88test::Concat(PlanImage().WriteProtect(0x10).Build(),
                             PlanImage().WriteProtect(0x01).Build())},
        Case{"a file that is no D88 file", notD88},
        Case{"filler on track 48", PlanImage().Track(48, d88test::FillerTrack(48, 0xE5)).Build()},
        Case{"track 1 into track 0's records", PlanImage().TrackEntry(1, 0x2B0 + 15 * 272).Build()},
        Case{"a track of 1,100 records, nine of another place", [] {
               // The first nine records claim C 9 where track 5 has C 2, and 1100 is more than the
               // 1024 that are listed. Both limits are met in one track: the end of the listing
               // and the number of IDs a note names.
               std::vector<SectorRecord> records;
               for (int i = 0; i < 1100; ++i) {
                 records.push_back({static_cast<uint8_t>(i < 9 ? 9 : 2), 1,
                                    static_cast<uint8_t>(i % 16 + 1), 1, 0xFFFF, Bytes(16, 0x41)});
               }
               return PlanImage().Track(5, records).Build();
             }()}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(d88test::WriteFile(input_.File("image.d88"), c.image));
    // The summary is read from the same image.d88 that quorlin and the plain report get below, so
    // the three can be compared.
    const std::string summary = JsonSummary(input_.path(), "image.d88");
    ASSERT_NE(summary, "") << "the JSON did not parse";
    EXPECT_EQ(summary.rfind("format 2\nplan 1 16 24\n", 0), 0u) << summary;
    if (std::string(c.what) == "a missing track") {
      // MUS05 takes three sectors of the missing track, and MUS04 ends on the track before it: the
      // loss must stop exactly between the two.
      EXPECT_NE(summary.find("\noutput MUS05 768 0 incomplete none\n"), std::string::npos);
      EXPECT_NE(summary.find("\noutput MUS04 768 768 complete data\n"), std::string::npos);
      EXPECT_NE(summary.find("\nincomplete 5\n"), std::string::npos) << summary;
      EXPECT_NE(summary.find("\nmarks MUS05 missing,missing,missing\n"), std::string::npos)
          << summary;
    }
    if (std::string(c.what).rfind("complete", 0) == 0) {
      EXPECT_NE(summary.find("\nincomplete 0\nlegend good=DE,unused=--,absent=..,missing=? "
                             ",short=< ,cutoff=~ ,flagged=! ,filler== \n"),
                std::string::npos)
          << summary;
      // The summary has record lines for records with something to tell; a complete image must
      // bring none.
      EXPECT_EQ(summary.find("\nrecord "), std::string::npos) << summary;
    }
    if (std::string(c.what) == "a wrong C and a flagged sector in DEMO") {
      // Track 14 is the third track in the file and starts at 688 + 2 * 4352 = 9392. R 10 is nine
      // records of 272 bytes further on, at 11840.
      EXPECT_NE(
          summary.find("\nrecord 14 7/0/10/1 status 0xb0 count 16 size 256 in-file 256 at 11840\n"),
          std::string::npos)
          << summary;
      EXPECT_NE(summary.find("\nids 14 wrong-place 71/0/5/1\n"), std::string::npos) << summary;
    }
    if (std::string(c.what) == "a track of 1,100 records, nine of another place") {
      EXPECT_NE(summary.find("\nids 5 listing-stopped \n"), std::string::npos) << summary;
      // Nine records are out of place, but six are named. The plain note adds "and 3 more", so the
      // rest is at least counted.
      EXPECT_NE(
          summary.find("\nids 5 wrong-place 9/1/1/1 9/1/2/1 9/1/3/1 9/1/4/1 9/1/5/1 9/1/6/1\n"),
          std::string::npos)
          << summary;
      EXPECT_NE(summary.find(": 9/1/1/1 9/1/2/1 9/1/3/1 9/1/4/1 9/1/5/1 9/1/6/1 and 3 more\n"),
                std::string::npos)
          << summary;
    }
    if (std::string(c.what) == "filler on track 48") {
      EXPECT_NE(summary.find("\nslots MUS00 filler 0-2\n"), std::string::npos) << summary;
    }
    if (std::string(c.what) == "a wrong C and a flagged sector in DEMO") {
      EXPECT_NE(summary.find("\nslots DEMO problem 4-4\n"), std::string::npos) << summary;
    }
    const std::string kAllR = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
    if (std::string(c.what) == "track 1 into track 0's records") {
      // Track 1 points at the sixteenth record of track 0, at 688 + 15 * 272 = 4768, and the
      // summary says whose record that is: track 0, index 15. The walk then goes on into the next
      // track's records, R 1 to 15, so each R is present.
      EXPECT_NE(summary.find("\nplan-tracks 0,3,14,15,48,49,50,51,52\ntrack 0 start 688 records 16 "
                             "shared - present " +
                             kAllR +
                             "\ntrack 1 start 4768 records 16 "
                             "shared 0/15 present " +
                             kAllR + "\n"),
                std::string::npos)
          << summary;
    }
    if (std::string(c.what) == "a short and a deleted sector") {
      // The first sector of track 48 is one byte short, so all that follow it lie one byte lower:
      // R 6 is at 18096 + 5 * 272 - 1 = 19455, and R 8 at 19999.
      EXPECT_NE(
          summary.find(
              "\nrecord 48 24/0/6/1 deleted count 16 size 256 in-file 256 at 19455\nrecord 48 "
              "24/0/8/1 single count 16 size 256 in-file 256 at 19999\n"),
          std::string::npos)
          << summary;
    }
    if (std::string(c.what).rfind("two images", 0) == 0) {
      // Only 0x10 means protected: the second image has 0x01 in that field and counts as open.
      EXPECT_NE(summary.find("\nimage 0 protected 2D data 24\nimage 1 open 2D data 24\n"),
                std::string::npos)
          << summary;
    }
    // quorlin's count of filler outputs is the outputs the JSON lists as filler.
    int fillerOutputs = 0;
    // Counts the rows that end in "filler". Going on from at + 1 finds the next one without
    // meeting the same one again.
    for (size_t at = summary.find(" filler\n"); at != std::string::npos;
         at = summary.find(" filler\n", at + 1)) {
      ++fillerOutputs;
    }
    EXPECT_NE(summary.find("\nfiller " + std::to_string(fillerOutputs) + "\n"), std::string::npos)
        << summary;

    // quorlin on the same file: its exit status, and each output's X.
    d88test::TempDir work;
    const auto quorlin =
        d88test::RunProgram(QUORLIN_TEST_BINARY, {input_.File("image.d88")}, work.path());
    EXPECT_NE(summary.find("\nexit " + std::to_string(quorlin.status) + "\n"), std::string::npos)
        << summary;
    // Status 1 is quorlin's answer when it writes nothing. The JSON must then give a reason in
    // place of "-" and list no outputs.
    const bool nothing = quorlin.status == 1;
    EXPECT_EQ(summary.find("\nnothing -\n") == std::string::npos, nothing) << summary;
    for (const auto& output : kExpectedOutputs) {
      const std::string name = output.name;
      const std::string row = "\noutput " + name + " " + std::to_string(output.bytes) + " ";
      const size_t at = summary.find(row);
      if (nothing) {
        EXPECT_EQ(at, std::string::npos) << name;
        continue;
      }
      ASSERT_NE(at, std::string::npos) << name;
      // stoi stops at the space after the number, so the rest of the row does no harm.
      const int found = std::stoi(summary.substr(at + row.size()));
      const std::string shortfall = d88test::ShortfallLine(name, found, output.bytes);
      // quorlin has to report a shortfall exactly for the outputs that the JSON shows as
      // incomplete, with the same numbers; a line too many fails as well as one too few.
      EXPECT_EQ(quorlin.err.find(shortfall) != std::string::npos, found < output.bytes)
          << name << " " << found << "\n"
          << quorlin.err;
    }

    // Every note, in the plain report's words and order; a note said once
    // for several outputs (marked *N in their rows) stands for each.
    const auto plain = RunOn(c.image);
    // Filled in a first pass through the report, because the line that explains a mark such as *1
    // can come after the rows that carry it.
    std::map<std::string, std::string> groups;  // "*N" to its words, but the names
    for (size_t start = 0; start < plain.out.size();) {
      const size_t end = plain.out.find('\n', start);
      const std::string line = plain.out.substr(start, end - start);
      if (line.rfind("*", 0) == 0) {
        const size_t bytes = line.find(": all their bytes are ");
        // 22 is the length of the text searched for, so what is kept begins with the byte value.
        groups[line.substr(0, line.find(' '))] = line.substr(bytes + 22);
      }
      start = end + 1;
    }
    std::string plainNotes;
    std::string jsonNotes;
    for (size_t start = 0; start < plain.out.size();) {
      const size_t end = plain.out.find('\n', start);
      const std::string line = plain.out.substr(start, end - start);
      const size_t mark = line.find("! ");
      // A note's "!" is the first character after the spaces. This passes over a "! " inside other
      // text, for example in a name.
      if (mark != std::string::npos && line.find_first_not_of(' ') == mark) {
        plainNotes += line.substr(mark + 2) + "\n";
      }
      const size_t group = line.find("  *");
      // A row with a group mark stands for a note that the JSON writes out for that output. The
      // line that explains the mark begins with the star itself and is left out here.
      if (group != std::string::npos && line.rfind("*", 0) != 0) {
        // The byte count is in the 8 characters after the name's 6, and stoi skips the spaces in
        // front. Together with the group's words it gives the sentence the JSON has.
        const std::string length = line.substr(6, 8);
        plainNotes += "all " + std::to_string(std::stoi(length)) + " bytes are " +
                      groups[line.substr(group + 2)] + "\n";
      }
      start = end + 1;
    }
    for (size_t start = 0; start < summary.size();) {
      const size_t end = summary.find('\n', start);
      // compare looks at the first five characters of the line, the same five that are cut off to
      // leave the note.
      if (summary.compare(start, 5, "note ") == 0) {
        jsonNotes += summary.substr(start + 5, end - start - 5) + "\n";
      }
      start = end + 1;
    }
    // Both strings were gathered from top to bottom, so a difference in order fails as well as a
    // difference in words.
    EXPECT_EQ(jsonNotes, plainNotes);
    // The form of the output must not change the exit status: a script may switch to --json and
    // keep its checks.
    EXPECT_EQ(d88test::RunProgram(D88INFO_BINARY, {"image.d88", "--json"}, input_.path()).status,
              plain.status);
  }
}

// A reader that goes away ends d88info as it ends a filter: by SIGPIPE and
// without a word where the signal has its default action, as a shell
// leaves it; where the parent ignores it, with the line and exit status 1.
TEST_F(D88InfoTest, AClosedPipeEndsItAsItEndsAFilter) {
  if (d88test::CurrentTarget().windows) GTEST_SKIP() << "a POSIX pipe and signal";
  const std::string image = input_.File("image.d88");
  ASSERT_TRUE(d88test::WriteFile(image, d88test::SampleImage().Build()));
  // Three paths through the program, each with its own way of writing: the JSON, the plain report
  // and the scan.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", image}, std::vector<std::string>{image},
        std::vector<std::string>{"--scan", image}}) {
    SCOPED_TRACE(args[0]);
    d88test::RunOptions options;
    options.standardOutput = d88test::RunOptions::Output::kBrokenPipe;
    const auto killed = d88test::RunProgram(D88INFO_BINARY, args, input_.path(), options);
    // The status alone would not do here: a program that caught the error and ended by itself
    // would have no signal to report.
    EXPECT_EQ(killed.signal, SIGPIPE);
    EXPECT_EQ(killed.err, "");
    // The same options are used again with the signal ignored. The write then fails with an error
    // the program can see, and it has to say so like any other failure to write its output.
    options.brokenPipeIgnored = true;
    const auto said = d88test::RunProgram(D88INFO_BINARY, args, input_.path(), options);
    EXPECT_EQ(said.signal, 0);
    EXPECT_EQ(said.status, 1);
    EXPECT_TRUE(d88test::MessagesMatch(said.err, "d88info: cannot write standard output: " +
                                                     d88test::SystemReason("Broken pipe") + "\n"))
        << said.err;
  }
}

}  // namespace
