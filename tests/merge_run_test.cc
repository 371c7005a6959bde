// quorlin --merge end to end: several dumps of the sample, each damaged its
// own way, and what the merged outputs and the lines say.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

using d88test::Bytes;
using d88test::CompleteOutputs;
using d88test::ImageBuilder;
using d88test::SampleImage;
using d88test::StandardTrack;

namespace {

// The initializer runs before main, so the target is set before a test starts a program. Only that
// side effect matters, which is why the variable is marked as possibly unused.
[[maybe_unused]] const bool kTargetSet =
    d88test::SetTarget({QUORLIN_LAUNCHER, QUORLIN_TARGET_WINDOWS != 0});

// Usage errors put one line of their own before this text, so the tests join the two and compare
// the whole of standard error.
const char kUsage[] = "Usage: quorlin [d88file]\nTry 'quorlin --help' for more information.\n";

// The sample with sector R `r` of `track` given `status` and, when
// `flip`, its first data byte changed by `flip`.
Bytes Damaged(int track, int r, uint8_t status, uint8_t flip = 0) {
  // Sector r sits at index r - 1, so the records must be in R order starting from 1. A flip of 0
  // leaves the data as it was: Damaged(14, 4, 0xB0) is a flagged copy whose bytes are still right,
  // while a status of 0x00 with a flip is a good copy with wrong bytes.
  auto records = StandardTrack(track);
  records[static_cast<size_t>(r - 1)].status = status;
  records[static_cast<size_t>(r - 1)].data[0] ^= flip;
  return SampleImage().Track(track, records).Build();
}

// The summary line for `counts` in the labels' order, of `dumps` dumps.
std::string Summary(int dumps, std::vector<int> counts) {
  // The position in counts picks the label, so callers must keep this order and pass no more than
  // these eight counts; a ninth would read past the array.
  const char* names[] = {"conflict",
                         "good in the first dump",
                         "taken from a later dump",
                         "flagged the same in every dump",
                         "voted",
                         "flagged",
                         "short",
                         "missing"};
  // The total is not passed in but added up, so the counts must cover all the sectors of the
  // merge: {0, 102, 15, 0, 0, 0, 0, 0} gives 117 sectors.
  int sectors = 0;
  for (int count : counts) sectors += count;
  std::string line =
      "quorlin: " + std::to_string(sectors) + " sectors from " + std::to_string(dumps) + " dumps:";
  // The first count follows the colon after a space and the later ones follow a comma: "dumps: 0
  // conflict, 102 good in the first dump, 15 taken from a later dump" and so on.
  for (size_t i = 0; i < counts.size(); ++i) {
    line += (i == 0 ? " " : ", ") + std::to_string(counts[i]) + " " + names[i];
  }
  return line + "\n";
}

// The dumps live in one directory and the programs run in another, so what Outputs() finds is what
// a run wrote, unless a test puts files there itself. GoogleTest builds a new fixture for each
// TEST_F, but runs within one test share both directories.
class MergeRunTest : public ::testing::Test {
 protected:
  // Writes each dump as dumpK.d88 and runs quorlin --merge on them.
  d88test::ProgramResult Merge(const std::vector<Bytes>& dumps) {
    // A later call in the same test overwrites the dumps of the earlier one from dump0.d88 up.
    // Files left over with higher numbers stay on disk but are not passed.
    std::vector<std::string> args = {"--merge"};
    for (size_t k = 0; k < dumps.size(); ++k) {
      const std::string name = "dump" + std::to_string(k) + ".d88";
      // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
      // returns a value.
      EXPECT_TRUE(d88test::WriteFile(input_.File(name), dumps[k]));
      args.push_back(input_.File(name));
    }
    return d88test::RunProgram(QUORLIN_BINARY, args, work_.path());
  }
  // Must build the same name as Merge does, since tests use it both to find the messages' paths
  // and to hand the same files to d88info.
  std::string Dump(int k) const { return input_.File("dump" + std::to_string(k) + ".d88"); }
  // Names and bytes together, so comparing with an expected map also catches an output that is
  // missing or one too many.
  std::map<std::string, Bytes> Outputs() const { return d88test::DirectoryContents(work_.path()); }

  d88test::TempDir input_;
  d88test::TempDir work_;
};

TEST_F(MergeRunTest, EachSectorIsTakenFromADumpThatHoldsItWell) {
  const Bytes good = SampleImage().Build();
  auto complete = CompleteOutputs();
  // DEMO's first byte of track 14, R 4 (its 4th sector), changed.
  auto demoWith = [&](int flip) {
    auto outputs = complete;
    // R 4 starts after three sectors of 256 bytes, at offset 768, which is the byte Damaged(14, 4,
    // ...) changes in the image.
    outputs["DEMO"][3 * 256] ^= static_cast<uint8_t>(flip);
    return outputs;
  };
  const std::string demoR4 = "quorlin: DEMO: C 7 H 0 R 4 N 1, track 14: ";
  // The lines are joined with nothing between them, so each carries its own newline. DUMP0 and
  // DUMP1 in them stand for the paths of the first two dumps, which are known only at run time.
  struct Case {
    const char* what;
    std::vector<Bytes> dumps;
    int status;
    std::vector<std::string> lines;  // standard error, whole
    std::map<std::string, Bytes> outputs;
  };
  // The sample has 117 sectors and the counts in a case add up to that. In the first case the 15
  // sectors of track 49 come from the second dump and 102 from the first; tracks 14 and 0 are
  // missing only from later dumps, so they go unmentioned. Where two flagged or two good copies
  // differ one against one, the first dump's bytes are expected. Status 2 goes with a conflict or
  // a missing sector; flagged, voted and taken sectors leave it 0.
  std::vector<Case> cases = {
      {"three dumps each missing different sectors",
       {SampleImage().RemoveTrack(49).Build(), SampleImage().RemoveTrack(14).Build(),
        SampleImage().RemoveTrack(0).Build()},
       0,
       {"quorlin: MUS05: C 24 H 1 R 1-3 N 1, track 49: taken from DUMP1\n",
        "quorlin: MUS06: C 24 H 1 R 4-6 N 1, track 49: taken from DUMP1\n",
        "quorlin: MUS07: C 24 H 1 R 7-9 N 1, track 49: taken from DUMP1\n",
        "quorlin: MUS08: C 24 H 1 R 10-12 N 1, track 49: taken from DUMP1\n",
        "quorlin: MUS09: C 24 H 1 R 13-15 N 1, track 49: taken from DUMP1\n",
        Summary(3, {0, 102, 15, 0, 0, 0, 0, 0})},
       complete},
      {"one sector flagged in both, different bytes",
       {Damaged(14, 4, 0xB0, 1), Damaged(14, 4, 0xB0, 2)},
       0,
       {demoR4 + "flagged in every dump that holds it; its bytes may be wrong\n",
        Summary(2, {0, 116, 0, 0, 0, 1, 0, 0}), "quorlin: read again: track 14\n"},
       demoWith(1)},
      {"the first sector of all flagged in both, different bytes",
       {Damaged(14, 1, 0xB0, 1), Damaged(14, 1, 0xB0, 2)},
       0,
       {"quorlin: DEMO: C 7 H 0 R 1 N 1, track 14: flagged in every dump that holds it; its "
        "bytes may be wrong\n",
        Summary(2, {0, 116, 0, 0, 0, 1, 0, 0}), "quorlin: read again: track 14\n"},
       [&] {
         // The first dump's flip of 1 is what survives, at offset 0 because R 1 is DEMO's first
         // sector.
         auto outputs = complete;
         outputs["DEMO"][0] ^= 1;
         return outputs;
       }()},
      {"one sector flagged the same in both",
       {Damaged(14, 4, 0xB0, 1), Damaged(14, 4, 0xB0, 1)},
       0,
       {"quorlin: DUMP1: holds the same sectors as DUMP0; if it is a copy of it, leave it out\n",
        demoR4 + "flagged the same in every dump; its bytes may be wrong\n",
        Summary(2, {0, 116, 0, 1, 0, 0, 0, 0})},
       demoWith(1)},
      {"three flagged copies whose majority is the original",
       [] {
         std::vector<Bytes> dumps;
         for (int k = 0; k < 3; ++k) {
           // The three copies are wrong at bytes 0, 10 and 20. At any of these offsets two copies
           // still hold the original byte, so the vote restores the sector although no single copy
           // is right.
           auto records = StandardTrack(14);
           records[3].status = 0xB0;
           records[3].data[static_cast<size_t>(k * 10)] ^= 0xFF;
           dumps.push_back(SampleImage().Track(14, records).Build());
         }
         return dumps;
       }(),
       0,
       {demoR4 + "voted byte by byte from the flagged copies; its bytes may be wrong\n",
        Summary(3, {0, 116, 0, 0, 1, 0, 0, 0})},
       complete},
      {"two good copies that differ",
       {good, Damaged(14, 4, 0x00, 1)},
       2,
       {demoR4 + "conflict: its good copies differ; the bytes most of them hold are used\n",
        Summary(2, {1, 116, 0, 0, 0, 0, 0, 0})},
       complete},
      {"a short copy before a full flagged one",
       [&] {
         // The first copy keeps 100 of its 256 bytes. The full copy wins in spite of its flag and
         // its later place, and as Damaged gets no flip here, the output comes out complete while
         // the label is still "flagged".
         auto shortened = StandardTrack(14);
         shortened[3].data.resize(100);
         return std::vector<Bytes>{SampleImage().Track(14, shortened).Build(),
                                   Damaged(14, 4, 0xB0)};
       }(),
       0,
       {demoR4 + "flagged in every dump that holds it; its bytes may be wrong\n",
        Summary(2, {0, 116, 0, 0, 0, 1, 0, 0}), "quorlin: read again: track 14\n"},
       complete},
      {"a track missing from every dump",
       {SampleImage().RemoveTrack(3).Build(), SampleImage().RemoveTrack(3).Build()},
       2,
       {"quorlin: DUMP1: holds the same sectors as DUMP0; if it is a copy of it, leave it out\n",
        "quorlin: MUS20: C 1 H 1 R 5-13 N 1, track 3: missing from every dump; zero-filled\n",
        Summary(2, {0, 108, 0, 0, 0, 0, 0, 9}), "quorlin: read again: track 3\n"},
       [&] {
         // MUS20 consists of just the nine missing sectors, R 5-13, so the whole file is 9 * 256 =
         // 2304 zero bytes.
         auto outputs = complete;
         outputs["MUS20"].assign(2304, 0);
         return outputs;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one working directory. Without this, an output that a case failed to write
    // could be passed off by the file the case before it left.
    for (const auto& [name, bytes] : Outputs()) unlink(work_.File(name).c_str());
    const auto result = Merge(c.dumps);
    std::string err;
    // A copy, so that c.lines keeps its placeholders for the d88info checks further down.
    for (std::string line : c.lines) {
      for (int k : {0, 1}) {
        const std::string name = "DUMP" + std::to_string(k);
        // The search starts over after each replacement, so it ends only if the path put in does
        // not contain the placeholder itself. The file names are in lower case for that reason to
        // hold. The 5 is the length of "DUMP0".
        for (size_t at; (at = line.find(name)) != std::string::npos;) line.replace(at, 5, Dump(k));
      }
      err += line;
    }
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, d88test::AllProgressLines());
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(Outputs(), c.outputs);

    // d88info comes to the same: its summary is quorlin's, its notes the
    // labels quorlin names, its status the same.
    std::vector<std::string> args = {"--merge"};
    // Merge left the dumps on disk, so d88info reads the very files quorlin has just merged.
    for (size_t k = 0; k < c.dumps.size(); ++k) args.push_back(Dump(static_cast<int>(k)));
    const auto info = d88test::RunProgram(D88INFO_BINARY, args, work_.path());
    EXPECT_EQ(info.status, c.status);
    EXPECT_EQ(info.err, "");
    // The summary is the last line, except when a "read again" line follows it; then it is the one
    // before.
    const std::string summary = c.lines[c.lines.size() - 1].rfind("quorlin: read again", 0) == 0
                                    ? c.lines[c.lines.size() - 2]
                                    : c.lines.back();
    // substr(9) drops the nine characters of "quorlin: ". The newline in front makes the match
    // begin at the start of a line.
    EXPECT_NE(info.out.find("\n" + summary.substr(9)), std::string::npos) << info.out;
    // A dump of the same sectors as an earlier one, in the table of dumps
    // and the JSON.
    const bool copy = c.lines[0].find("holds the same sectors") != std::string::npos;
    // Comparing the two truth values checks both ways: the remark must be there for a copy and
    // must be absent otherwise.
    EXPECT_EQ(info.out.find("\n   1  \"" + Dump(1) + "\"  (the same sectors as dump 0)\n") !=
                  std::string::npos,
              copy)
        << info.out;
    args.insert(args.begin(), "--json");
    const auto json = d88test::RunProgram(D88INFO_BINARY, args, work_.path());
    EXPECT_NE(json.out.find(std::string(",\"sameAs\":") + (copy ? "0" : "null") + ","),
              std::string::npos);
    // What quorlin would do is what it did.
    EXPECT_NE(json.out.find("\"quorlin\":{\"exitStatus\":" + std::to_string(c.status) + ","),
              std::string::npos);
    // Only two kinds of line are looked up here: the tracks to read again, and the notes on
    // sectors, known by ": C ". The summary and the same-sectors line fall through at the
    // continue.
    for (const std::string& line : c.lines) {
      if (line.rfind("quorlin: read again", 0) == 0) {
        EXPECT_NE(info.out.find("\n" + line.substr(9)), std::string::npos) << info.out;
      }
      const size_t sectors = line.find(": C ");
      if (sectors == std::string::npos) continue;
      // Skipping the colon and space turns "quorlin: DEMO: C 7 H 0 R 4 ..." into "C 7 H 0 R 4
      // ...". The newline at its end is kept, so the note in the report has to end there too.
      std::string note = line.substr(sectors + 2);
      const size_t taken = note.find("taken from DUMP1");
      // quorlin names the source dump by its path and d88info by its number, so the 16 characters
      // of "taken from DUMP1" are rewritten before the search.
      if (taken != std::string::npos) note.replace(taken, 16, "taken from dump 1");
      EXPECT_NE(info.out.find("! " + note), std::string::npos) << note << info.out;
    }
  }
}

TEST_F(MergeRunTest, D88InfoShowsTheMergeInEveryForm) {
  // Track 14's R 4 flagged in all three, each with another byte wrong;
  // track 49 missing from the first.
  std::vector<Bytes> reads;
  // Wrong bytes at offsets 0, 10 and 20 leave a two to one majority everywhere, so R 4 is voted.
  // Track 49's 15 sectors come from dump 1, which leaves 117 - 15 - 1 = 101 good in the first
  // dump.
  for (int k = 0; k < 3; ++k) {
    auto records = StandardTrack(14);
    records[3].status = 0xB0;
    records[3].data[static_cast<size_t>(k * 10)] ^= 0xFF;
    auto image = SampleImage().Track(14, records);
    if (k == 0) image.RemoveTrack(49);
    reads.push_back(image.Build());
  }
  // This run also writes the three dump files that the d88info calls below read.
  const auto quorlin = Merge(reads);
  EXPECT_EQ(Outputs(), CompleteOutputs());
  std::vector<std::string> dumps = {Dump(0), Dump(1), Dump(2)};
  // The lambda holds dumps by reference, so assigning a new list later changes what the next run
  // merges.
  auto run = [&](std::vector<std::string> options) {
    options.push_back("--merge");
    options.insert(options.end(), dumps.begin(), dumps.end());
    return d88test::RunProgram(D88INFO_BINARY, options, work_.path());
  };
  const auto report = run({});
  EXPECT_EQ(report.status, 0);
  // The dumps, the merged outputs, then each dump's own images and tracks.
  const std::string heading = "merge of 3 dumps, image 0 of each:\ndump  file\n   0  \"" + Dump(0) +
                              "\"\n   1  \"" + Dump(1) + "\"\n   2  \"" + Dump(2) + "\"\n";
  // A search from the back limited to position 0 tests for a prefix: nothing may come before the
  // heading.
  EXPECT_EQ(report.out.rfind(heading, 0), 0u) << report.out;
  const size_t outputs = report.out.find("\nquorlin outputs merged from the 3 dumps:\n");
  // Each dump's part after a blank line.
  const size_t first = report.out.find("\n\ndump 0: \"" + Dump(0) + "\"\nimages: 1\n");
  const size_t last = report.out.find("\n\ndump 2: \"" + Dump(2) + "\"\nimages: 1\n");
  // A text that isn't found gives npos, the largest size_t, and so fails as the smaller side of a
  // comparison. Only last is never on that side, hence its own check.
  EXPECT_LT(outputs, first);
  EXPECT_LT(first, last);
  EXPECT_NE(last, std::string::npos);
  // The runs good in the first dump, the usual case, are left out; every
  // other label is said.
  EXPECT_NE(report.out.find("DEMO      8192   8192  complete\n" + std::string(24, ' ') +
                            "! C 7 H 0 R 4 N 1, track 14: voted byte by byte from the flagged "
                            "copies; its bytes may be wrong\n"),
            std::string::npos)
      << report.out;
  // The newline matters: the summary also says "good in the first dump", but a comma follows it
  // there.
  EXPECT_EQ(report.out.find("good in the first dump\n"), std::string::npos) << report.out;
  // The answer first: the summary, the merge's counts, right after the dumps.
  EXPECT_LT(report.out.find("\n\nall 24 outputs complete\n"), outputs);
  EXPECT_LT(report.out.find(" sectors from 3 dumps: "), outputs);

  const auto map = run({"--map"});
  EXPECT_EQ(map.status, 0);
  EXPECT_NE(
      map.out.find("\"\n\nmap of the merged dumps: the tracks quorlin reads\ntrack   C   H  R"),
      std::string::npos)
      << map.out;
  // R 4 is the fourth cell, and the % after DE marks it as voted. On track 49 the + marks sectors
  // taken from a later dump.
  EXPECT_NE(map.out.find("\n   14   7   0    DE  DE  DE  DE% DE "), std::string::npos) << map.out;
  EXPECT_NE(map.out.find("\n   49  24   1    05+ 05+ 05+ 06+"), std::string::npos) << map.out;
  EXPECT_NE(map.out.find("\n%  voted byte by byte"), std::string::npos) << map.out;
  // The legend, then the merge's count after a blank line.
  EXPECT_NE(map.out.find(" flagged copies\n\n117 sectors from 3 dumps: "), std::string::npos)
      << map.out;

  const auto json = run({"--json"});
  EXPECT_EQ(json.status, 0);
  // The counts must agree with the summary text in the same object: 101 + 15 + 1 = 117. The voted
  // sector has source 0, while the sectors of track 49 have source 1.
  for (const char* member :
       {"\"merge\":{\"dumps\":3,\"labels\":{\"conflict\":0,\"good-in-first\":101,\"taken\":15,"
        "\"flagged-same\":0,\"voted\":1,\"flagged\":0,\"short\":0,\"missing\":0},"
        "\"readAgain\":[],\"summary\":\"117 sectors from 3 dumps: 0 conflict, 101 good in the "
        "first dump, 15 taken from a later dump, 0 flagged the same in every dump, 1 voted, 0 "
        "flagged, 0 short, 0 missing\"",
        "\"mark\":\"voted\",\"label\":\"voted\",\"source\":0,\"track\":14,\"c\":7,\"h\":0,\"r\":4",
        "\"mark\":\"taken\",\"label\":\"taken\",\"source\":1,\"track\":49",
        "\"dumps\":[{\"index\":0,\"file\":{\"path\":"}) {
    EXPECT_NE(json.out.find(member), std::string::npos) << member;
  }
  // The tracks are each dump's: none at the top.
  EXPECT_EQ(json.out.find("{\"format\":2,\"file\""), std::string::npos);
  // The whole JSON is one line, ended by a single newline.
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);

  // A name in any language is shown as the report's file line shows it.
#ifndef _WIN32
  const std::string named = input_.File("\xE3\x83\x80\xE3\x83\xB3\xE3\x83\x97.d88");
  ASSERT_TRUE(d88test::WriteFile(named, reads[1]));
  // The run lambda sees this new list, so the next report merges two dumps and the renamed one is
  // number 1.
  dumps = {Dump(0), named};
  const auto inAnyLanguage = run({});
  EXPECT_NE(inAnyLanguage.out.find("\n   1  \"" + named + "\"\n"), std::string::npos)
      << inAnyLanguage.out;
#endif
  (void)quorlin;
}

TEST_F(MergeRunTest, D88InfoRefusesWhatQuorlinRefuses) {
  const Bytes good = SampleImage().Build();
  // One below and one above the allowed range of 2 to 16. The files are valid, so the count alone
  // is the cause of the refusal.
  for (size_t count : {size_t{1}, size_t{17}}) {
    std::vector<std::string> args = {"--merge"};
    for (size_t k = 0; k < count; ++k) {
      // x0.d88 stays in the input directory and serves the checks after the loop.
      const std::string name = input_.File("x" + std::to_string(k) + ".d88");
      ASSERT_TRUE(d88test::WriteFile(name, good));
      args.push_back(name);
    }
    const auto refused = d88test::RunProgram(D88INFO_BINARY, args, work_.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(
        refused.err,
        "d88info: --merge takes 2 to 16 dumps\n" +
            std::string(
                "Usage: d88info [--map | --json] [--image N] [--merge] IMAGE.d88 "
                "...\n       d88info [--json] [--would-cut] [-j N] --scan PATH...\nTry 'd88info "
                "--help' for more information.\n"));
  }
  // Two forms at once are the usage error they are for one file.
  const auto forms = d88test::RunProgram(
      D88INFO_BINARY, {"--map", "--json", "--merge", input_.File("x0.d88"), input_.File("x0.d88")},
      work_.path());
  EXPECT_EQ(forms.status, 1);
  EXPECT_EQ(forms.out, "");
  EXPECT_EQ(
      forms.err,
      "d88info: --map does not go with --json\nUsage: d88info [--map | --json] [--image N] "
      "[--merge] IMAGE.d88 ...\n       d88info "
      "[--json] [--would-cut] [-j N] --scan PATH...\nTry 'd88info --help' for more information.\n");
  // The same bytes under a second name make a second file. Naming x0.d88 twice would be counted
  // once instead, as the last check shows.
  ASSERT_TRUE(d88test::WriteFile(input_.File("two.d88"), good));
  const auto noImage = d88test::RunProgram(
      D88INFO_BINARY, {"--merge", "--image", "1", input_.File("x0.d88"), input_.File("two.d88")},
      work_.path());
  EXPECT_EQ(noImage.status, 1);
  EXPECT_EQ(noImage.out, "");
  EXPECT_EQ(noImage.err, "d88info: " + input_.File("x0.d88") +
                             ": no image 1 in the file; it holds one image, image 0\n");
  const auto twice = d88test::RunProgram(
      D88INFO_BINARY, {"--merge", input_.File("x0.d88"), input_.File("x0.d88")}, work_.path());
  // Two arguments meet the minimum, and the drop to one file afterwards is no error. The output
  // then starts like the report of a single file, not with the merge heading.
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.err, "d88info: " + input_.File("x0.d88") + ": the same file as " +
                           input_.File("x0.d88") + "; counted once\n");
  EXPECT_EQ(twice.out.rfind("file: \"" + input_.File("x0.d88") + "\"\n", 0), 0u);
}

TEST_F(MergeRunTest, NoDumpIsEverAnOutput) {
  // The second dump is MUS21, and DEMO a hard link to it.
  const Bytes second = SampleImage().RemoveTrack(14).Build();
  // The programs run in work_, so this is the very path where quorlin would write its output
  // MUS21.
  ASSERT_TRUE(d88test::WriteFile(work_.File("MUS21"), second));
  // DEMO shares no name with the dump, so only a comparison of the files themselves, not of their
  // paths, can tell that writing it would destroy the dump.
  ASSERT_EQ(link(work_.File("MUS21").c_str(), work_.File("DEMO").c_str()), 0);
  ASSERT_TRUE(d88test::WriteFile(input_.File("first.d88"), SampleImage().Build()));
  const auto result = d88test::RunProgram(
      QUORLIN_BINARY, {input_.File("first.d88"), "--merge", "MUS21"}, work_.path());
  // Status 2, though all 117 sectors are good in the first dump: two outputs could not be written.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "quorlin: cannot write DEMO: Is the image being read\n"
            "quorlin: cannot write MUS21: Is the image being read\n" +
                Summary(2, {0, 117, 0, 0, 0, 0, 0, 0}));
  // The other outputs are still written in full. Both refused names must hold the dump's bytes
  // unchanged, which shows that it was not even cut short through either link.
  auto expected = CompleteOutputs();
  expected["DEMO"] = second;
  expected["MUS21"] = second;
  EXPECT_EQ(Outputs(), expected);
}

TEST_F(MergeRunTest, ADumpOfAnotherDiskConflictsEverywhere) {
  ImageBuilder other;
  for (int track : d88test::kPlanTracks) {
    auto records = StandardTrack(track);
    // The size stays 256 and the status stays as StandardTrack gave it, so only the contents
    // differ. Filling with track + 1 gives 1 for track 0 and 50 for track 49.
    for (auto& record : records) record.data.assign(256, static_cast<uint8_t>(track + 1));
    other.Track(track, records);
  }
  const auto result = Merge({SampleImage().Build(), other.Build()});
  // A conflict alone makes the status 2, even when, as here, the outputs equal those of the first
  // dump. The summary is searched for, not compared, because the conflicts are reported on
  // standard error as well.
  EXPECT_EQ(result.status, 2);
  // Two good copies apiece, one each: the first dump's.
  EXPECT_NE(result.err.find(Summary(2, {117, 0, 0, 0, 0, 0, 0, 0})), std::string::npos)
      << result.err;
  EXPECT_EQ(Outputs(), CompleteOutputs());
}

TEST_F(MergeRunTest, TheCountOfDumpsIsChecked) {
  const Bytes good = SampleImage().Build();
  // The same file twice is one dump, and the run that file's alone.
  ASSERT_TRUE(d88test::WriteFile(input_.File("one.d88"), good));
  const auto twice = d88test::RunProgram(
      QUORLIN_BINARY, {"--merge", input_.File("one.d88"), input_.File("one.d88")}, work_.path());
  EXPECT_EQ(twice.status, 0);
  // The notice is all there is on standard error: with one file left, no merge summary is printed.
  EXPECT_EQ(twice.err, "quorlin: " + input_.File("one.d88") + ": the same file as " +
                           input_.File("one.d88") + "; counted once\n");
  EXPECT_EQ(Outputs(), CompleteOutputs());

  // Sixteen copies: each said to hold the first one's sectors, and counted.
  const auto sixteen = Merge(std::vector<Bytes>(16, good));
  EXPECT_EQ(sixteen.status, 0);
  std::string copies;
  // Starts at 1, and each copy is compared with dump 0, not with the one before it.
  for (int k = 1; k < 16; ++k) {
    copies += "quorlin: " + Dump(k) + ": holds the same sectors as " + Dump(0) +
              "; if it is a copy of it, leave it out\n";
  }
  EXPECT_EQ(sixteen.err, copies + Summary(16, {0, 117, 0, 0, 0, 0, 0, 0}));

  // The nearest counts outside the range, with good dumps, so nothing but the count can be
  // refused.
  for (size_t count : {size_t{17}, size_t{1}}) {
    SCOPED_TRACE(count);
    const auto refused = Merge(std::vector<Bytes>(count, good));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, std::string("quorlin: --merge takes 2 to 16 dumps\n") + kUsage);
  }
  // Without --merge, two paths are a usage error that says how to merge.
  const auto two =
      d88test::RunProgram(QUORLIN_BINARY, {input_.File("one.d88"), Dump(0)}, work_.path());
  // Dump(0) is still on disk from the Merge calls above, so both paths name files that exist.
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err, "quorlin: several files given; to merge dumps of one disk, add --merge\n" +
                         std::string(kUsage));
}

}  // namespace
