// quorlin --merge end to end: several dumps of the sample, each damaged its
// own way, and what the merged outputs and the lines say.
#include <gtest/gtest.h>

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

[[maybe_unused]] const bool kTargetSet =
    d88test::SetTarget({QUORLIN_LAUNCHER, QUORLIN_TARGET_WINDOWS != 0});

const char kUsage[] = "Usage: quorlin [d88file]\n";

// The sample with sector R `r` of `track` given `status` and, when
// `flip`, its first data byte changed by `flip`.
Bytes Damaged(int track, int r, uint8_t status, uint8_t flip = 0) {
  auto records = StandardTrack(track);
  records[static_cast<size_t>(r - 1)].status = status;
  records[static_cast<size_t>(r - 1)].data[0] ^= flip;
  return SampleImage().Track(track, records).Build();
}

// The summary line for `counts` in the labels' order, of `dumps` dumps.
std::string Summary(int dumps, std::vector<int> counts) {
  const char* names[] = {"conflict",
                         "good in the first dump",
                         "taken from a later dump",
                         "flagged the same in every dump",
                         "voted",
                         "flagged",
                         "short",
                         "missing"};
  int sectors = 0;
  for (int count : counts) sectors += count;
  std::string line =
      "quorlin: " + std::to_string(sectors) + " sectors from " + std::to_string(dumps) + " dumps:";
  for (size_t i = 0; i < counts.size(); ++i) {
    line += (i == 0 ? " " : ", ") + std::to_string(counts[i]) + " " + names[i];
  }
  return line + "\n";
}

class MergeRunTest : public ::testing::Test {
 protected:
  // Writes each dump as dumpK.d88 and runs quorlin --merge on them.
  d88test::ProgramResult Merge(const std::vector<Bytes>& dumps) {
    std::vector<std::string> args = {"--merge"};
    for (size_t k = 0; k < dumps.size(); ++k) {
      const std::string name = "dump" + std::to_string(k) + ".d88";
      EXPECT_TRUE(d88test::WriteFile(input_.File(name), dumps[k]));
      args.push_back(input_.File(name));
    }
    return d88test::RunProgram(QUORLIN_BINARY, args, work_.path());
  }
  std::string Dump(int k) const { return input_.File("dump" + std::to_string(k) + ".d88"); }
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
    outputs["DEMO"][3 * 256] ^= static_cast<uint8_t>(flip);
    return outputs;
  };
  const std::string demoR4 = "quorlin: DEMO: C 7 H 0 R 4 N 1, track 14: ";
  struct Case {
    const char* what;
    std::vector<Bytes> dumps;
    int status;
    std::vector<std::string> lines;  // standard error, whole
    std::map<std::string, Bytes> outputs;
  };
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
        Summary(2, {0, 116, 0, 0, 0, 1, 0, 0}), "quorlin: read again: tracks 14\n"},
       demoWith(1)},
      {"one sector flagged the same in both",
       {Damaged(14, 4, 0xB0, 1), Damaged(14, 4, 0xB0, 1)},
       0,
       {demoR4 + "flagged the same in every dump; its bytes may be wrong\n",
        Summary(2, {0, 116, 0, 1, 0, 0, 0, 0})},
       demoWith(1)},
      {"three flagged copies whose majority is the original",
       [] {
         std::vector<Bytes> dumps;
         for (int k = 0; k < 3; ++k) {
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
         auto shortened = StandardTrack(14);
         shortened[3].data.resize(100);
         return std::vector<Bytes>{SampleImage().Track(14, shortened).Build(),
                                   Damaged(14, 4, 0xB0)};
       }(),
       0,
       {demoR4 + "flagged in every dump that holds it; its bytes may be wrong\n",
        Summary(2, {0, 116, 0, 0, 0, 1, 0, 0}), "quorlin: read again: tracks 14\n"},
       complete},
      {"a track missing from every dump",
       {SampleImage().RemoveTrack(3).Build(), SampleImage().RemoveTrack(3).Build()},
       2,
       {"quorlin: MUS20: C 1 H 1 R 5-13 N 1, track 3: missing from every dump; zero-filled\n",
        Summary(2, {0, 108, 0, 0, 0, 0, 0, 9}), "quorlin: read again: tracks 3\n"},
       [&] {
         auto outputs = complete;
         outputs["MUS20"].assign(2304, 0);
         return outputs;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : Outputs()) unlink(work_.File(name).c_str());
    const auto result = Merge(c.dumps);
    std::string err;
    for (std::string line : c.lines) {
      for (size_t at; (at = line.find("DUMP1")) != std::string::npos;) line.replace(at, 5, Dump(1));
      err += line;
    }
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, d88test::AllProgressLines());
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(Outputs(), c.outputs);
  }
}

TEST_F(MergeRunTest, ADumpOfAnotherDiskConflictsEverywhere) {
  ImageBuilder other;
  for (int track : d88test::kPlanTracks) {
    auto records = StandardTrack(track);
    for (auto& record : records) record.data.assign(256, static_cast<uint8_t>(track + 1));
    other.Track(track, records);
  }
  const auto result = Merge({SampleImage().Build(), other.Build()});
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
  EXPECT_EQ(twice.err, "quorlin: " + input_.File("one.d88") + ": the same file as " +
                           input_.File("one.d88") + "; counted once\n");
  EXPECT_EQ(Outputs(), CompleteOutputs());

  const auto sixteen = Merge(std::vector<Bytes>(16, good));
  EXPECT_EQ(sixteen.status, 0);
  EXPECT_EQ(sixteen.err, Summary(16, {0, 117, 0, 0, 0, 0, 0, 0}));

  for (size_t count : {size_t{17}, size_t{1}}) {
    SCOPED_TRACE(count);
    const auto refused = Merge(std::vector<Bytes>(count, good));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, std::string("quorlin: --merge takes 2 to 16 dumps\n") + kUsage);
  }
  // Without --merge, two paths are the usage error they always were.
  const auto two =
      d88test::RunProgram(QUORLIN_BINARY, {input_.File("one.d88"), Dump(0)}, work_.path());
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err, kUsage);
}

}  // namespace
