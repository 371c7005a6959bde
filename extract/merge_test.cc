// The merge rule, sector by sector, and a merge of one dump against what
// one file gives.
#include "extract/merge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/temp_dir.h"

namespace {

using quorlin::MergeChoice;
using quorlin::MergeLabel;
using quorlin::SectorCopy;

// A dump's copy in a case: "" and `none` for no copy; bytes, then how many
// are in the file and whether the dump flags it.
struct Copy {
  std::string bytes;
  // A negative count means no copy: the test then leaves the SectorCopy untouched, its bytes null.
  // Zero is a copy with no byte in it.
  int delivered;
  bool flagged;
};
const Copy none{"", -1, false};
// The 4 is the sector size of the cases, so both helpers make full copies.
Copy Good(const char* bytes) { return {bytes, 4, false}; }
Copy Flagged(const char* bytes) { return {bytes, 4, true}; }

// Runs a table of cases through MergeSector and checks label, source and bytes. Every label has at
// least one case, and ties have several, because there the order of the dumps decides.
TEST(MergeTest, EachSectorGetsOneLabelInTheRulesOrder) {
  struct Case {
    const char* what;
    std::vector<Copy> copies;
    MergeLabel label;
    int source;
    // Compared as exactly 4 characters, so written zeros count and do not end the string early.
    const char* bytes;  // the 4 bytes decided
  };
  // In the three-copy vote the columns are A A A, X B B, C Y C and D D Z, giving ABCD, which no
  // dump holds as a whole. The next but one adds a short copy to a tied vote: counted, its W would
  // beat A by 3 to 2 at the first byte; left out, the 2 to 2 tie goes to dump 0.
  for (const Case& c : std::vector<Case>{
           {"one good copy", {Good("AAAA")}, MergeLabel::kGoodInFirst, 0, "AAAA"},
           {"good copies agree", {Good("AAAA"), Good("AAAA")}, MergeLabel::kGoodInFirst, 0, "AAAA"},
           {"only a later dump's is good",
            {none, Flagged("XXXX"), Good("AAAA")},
            MergeLabel::kTakenFrom,
            2,
            "AAAA"},
           {"good copies differ: most hold A",
            {Good("BBBB"), Good("AAAA"), Good("AAAA")},
            MergeLabel::kConflict,
            1,
            "AAAA"},
           {"good copies differ evenly: the earliest value",
            {Good("BBBB"), Good("AAAA")},
            MergeLabel::kConflict,
            0,
            "BBBB"},
           {"a tie of four: the value an earlier dump holds",
            {Flagged("ZZZZ"), Good("AAAA"), Good("BBBB"), Good("BBBB"), Good("AAAA")},
            MergeLabel::kConflict,
            1,
            "AAAA"},
           {"flagged the same twice",
            {Flagged("PPPP"), Flagged("PPPP")},
            MergeLabel::kFlaggedSame,
            0,
            "PPPP"},
           {"flagged twice, different bytes: the first",
            {Flagged("PPPQ"), Flagged("PPPP")},
            MergeLabel::kFlagged,
            0,
            "PPPQ"},
           {"three flagged copies, voted byte by byte",
            {Flagged("AXCD"), Flagged("ABYD"), Flagged("ABCZ")},
            MergeLabel::kVoted,
            0,
            "ABCD"},
           {"four flagged copies, ties to the earlier dump's byte",
            {Flagged("ABCD"), Flagged("WXYZ"), Flagged("WXYZ"), Flagged("ABCD")},
            MergeLabel::kVoted,
            0,
            "ABCD"},
           {"a short copy has no vote",
            {Flagged("ABCD"), Flagged("WXYZ"), Flagged("WXYZ"), Flagged("ABCD"), {"WX", 2, true}},
            MergeLabel::kVoted,
            0,
            "ABCD"},
           {"five flagged copies, a byte of three values",
            {Flagged("ABCD"), Flagged("QBCD"), Flagged("QBCE"), Flagged("RBCE"), Flagged("RBCE")},
            MergeLabel::kVoted,
            0,
            "QBCE"},
           {"a short copy before a full flagged one: the full one",
            {{"AB", 2, false}, Flagged("ABCD")},
            MergeLabel::kFlagged,
            1,
            "ABCD"},
           {"short copies only: the earliest of the longest",
            {{"A", 1, false}, {"XYZ", 3, true}, {"QRS", 3, false}},
            MergeLabel::kShort,
            1,
            "XYZ\0"},
           {"a copy of no byte is still a copy",
            {none, {"", 0, false}},
            MergeLabel::kShort,
            1,
            "\0\0\0\0"},
           {"no copy anywhere", {none, none, none}, MergeLabel::kMissing, -1, "\0\0\0\0"},
       }) {
    SCOPED_TRACE(c.what);
    SectorCopy copies[quorlin::kMaxDumps];
    for (size_t d = 0; d < c.copies.size(); ++d) {
      if (c.copies[d].delivered < 0) continue;
      copies[d].bytes = reinterpret_cast<const uint8_t*>(c.copies[d].bytes.data());
      copies[d].delivered = c.copies[d].delivered;
      copies[d].flagged = c.copies[d].flagged;
    }
    // Nines rather than zeros, so that a byte MergeSector failed to clear would show in the short
    // and missing cases.
    uint8_t out[4] = {9, 9, 9, 9};
    const MergeChoice choice =
        quorlin::MergeSector(copies, static_cast<int32_t>(c.copies.size()), 4, out);
    EXPECT_EQ(static_cast<int>(choice.label), static_cast<int>(c.label));
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string(c.bytes, 4));
  }
}

// Reads image 0 of `bytes` as quorlin does.
struct OneFile {
  quorlin::D88Image reader;
  std::unique_ptr<quorlin::PlanSalvage> salvage = std::make_unique<quorlin::PlanSalvage>();
  // The salvage's outputs point into this vector through `run`, so it must keep its size once
  // SalvagePlan has filled it.
  std::vector<uint8_t> area = std::vector<uint8_t>(quorlin::kPlanBytes);
};

// Merging a single dump must change nothing: area, outputs and slots are compared with those
// SalvagePlan gave. One copy can only be good, flagged, short or missing, so the other four labels
// cannot occur.
TEST(MergeTest, OneDumpGivesWhatTheFileGivesAlone) {
  auto flagged = d88test::StandardTrack(14);
  flagged[3].status = 0xB0;
  auto shortened = d88test::StandardTrack(48);
  // 100 bytes are fewer than the 256 of an N = 1 sector, which makes this one short; the plan cuts
  // MUS00 to MUS04 from track 48.
  shortened[0].data.resize(100);
  const d88test::Bytes whole = d88test::SampleImage().Build();
  struct Case {
    const char* what;
    d88test::Bytes image;
  };
  for (const Case& c : std::vector<Case>{
           {"undamaged", whole},
           {"flagged, short and absent",
            d88test::SampleImage().Track(14, flagged).Track(48, shortened).RemoveTrack(49).Build()},
           {"cut off in track 52", d88test::Bytes(whole.begin(), whole.begin() + 340000)},
       }) {
    SCOPED_TRACE(c.what);
    d88test::TempDir dir;
    ASSERT_TRUE(d88test::WriteFile(dir.File("one.d88"), c.image));
    OneFile one;
    ASSERT_TRUE(one.reader.Open(dir.File("one.d88").c_str()));
    ASSERT_TRUE(one.reader.Select(0));
    quorlin::SalvagePlan(one.reader, one.area.data(), one.salvage.get());
    const quorlin::DumpRead dump{one.salvage->slots, one.area.data()};
    auto merged = std::make_unique<quorlin::MergedPlan>();
    // Filled with 0xAA, so a byte MergeDumps did not write stands out in the comparison, unless
    // the dump holds 0xAA there too.
    std::vector<uint8_t> area(quorlin::kPlanBytes, 0xAA);
    quorlin::MergeDumps(&dump, 1, area.data(), merged.get());
    EXPECT_EQ(area, one.area);
    for (int32_t o = 0; o < quorlin::kPlanOutputCount; ++o) {
      const quorlin::SalvagedOutput& a = one.salvage->outputs[o];
      const quorlin::SalvagedOutput& b = merged->salvage.outputs[o];
      SCOPED_TRACE(a.cut->name);
      EXPECT_EQ(a.found, b.found);
      EXPECT_EQ(a.filler, b.filler);
      EXPECT_EQ(a.holdsData, b.holdsData);
      EXPECT_EQ(a.readError, b.readError);
    }
    for (int32_t i = 0; i < quorlin::kPlanSlotCount; ++i) {
      const quorlin::SalvagedSlot& a = one.salvage->slots[i];
      const quorlin::SalvagedSlot& b = merged->salvage.slots[i];
      EXPECT_EQ(a.delivered, b.delivered) << i;
      EXPECT_EQ(static_cast<int>(a.problem), static_cast<int>(b.problem)) << i;
      EXPECT_EQ(a.flags, b.flags) << i;
      const MergeLabel label = merged->labels[i];
      // Tested so that a copy both short and flagged is kShort, as only a full copy can be
      // kFlagged. The label is worked out from the file's own slot, so no list of damaged sectors
      // is needed.
      const MergeLabel expected = !a.found               ? MergeLabel::kMissing
                                  : a.delivered < a.size ? MergeLabel::kShort
                                  : a.flags != 0         ? MergeLabel::kFlagged
                                                         : MergeLabel::kGoodInFirst;
      EXPECT_EQ(static_cast<int>(label), static_cast<int>(expected)) << i;
    }
  }
}

}  // namespace

namespace {

// Starts from two equal reads, then checks that one changed slot or one changed data byte is
// enough to make SameSectors answer no.
TEST(MergeTest, TwoDumpsHoldTheSameSectorsOnlyWhereEverySlotAgrees) {
  // Two reads of the sample, then one differing in a single slot at a time.
  d88test::TempDir dir;
  ASSERT_TRUE(d88test::WriteFile(dir.File("one.d88"), d88test::SampleImage().Build()));
  OneFile a;
  ASSERT_TRUE(a.reader.Open(dir.File("one.d88").c_str()));
  ASSERT_TRUE(a.reader.Select(0));
  quorlin::SalvagePlan(a.reader, a.area.data(), a.salvage.get());
  OneFile b;
  ASSERT_TRUE(b.reader.Open(dir.File("one.d88").c_str()));
  ASSERT_TRUE(b.reader.Select(0));
  quorlin::SalvagePlan(b.reader, b.area.data(), b.salvage.get());
  const quorlin::DumpRead first{a.salvage->slots, a.area.data()};
  const quorlin::DumpRead second{b.salvage->slots, b.area.data()};
  EXPECT_TRUE(quorlin::SameSectors(first, second));
  // DEMO has 32 slots, VOICE 5 and MUS00 3, which fill 0 to 39, so slot 40 is the first of MUS01.
  quorlin::SalvagedSlot& slot = b.salvage->slots[40];
  // Put back after each case, so that each one tests a single difference.
  const quorlin::SalvagedSlot kept = slot;
  struct Case {
    const char* what;
    void (*change)(quorlin::SalvagedSlot*);
  };
  // All four are caught by the first loop of SameSectors, before any data is compared. The error 5
  // matters only in being nonzero.
  for (const Case& c : {
           Case{"not found", [](quorlin::SalvagedSlot* s) { s->found = false; }},
           Case{"a failed read", [](quorlin::SalvagedSlot* s) { s->readError = 5; }},
           Case{"another status", [](quorlin::SalvagedSlot* s) { s->record.bytes[8] = 0xB0; }},
           Case{"fewer bytes", [](quorlin::SalvagedSlot* s) { s->delivered = 100; }},
       }) {
    SCOPED_TRACE(c.what);
    c.change(&slot);
    EXPECT_FALSE(quorlin::SameSectors(first, second));
    // Asked both ways round, since a check made on the first dump alone would catch the change in
    // one order and miss it in the other.
    EXPECT_FALSE(quorlin::SameSectors(second, first));
    slot = kept;
  }
  // And a byte of its data.
  b.area[static_cast<size_t>(b.salvage->outputs[5].run - b.area.data()) + 3] ^= 1;
  EXPECT_FALSE(quorlin::SameSectors(first, second));
}

}  // namespace

namespace {

TEST(MergeTest, TheTracksToReadAgainAreThoseOfFlaggedShortAndMissingSectors) {
  auto merged = std::make_unique<quorlin::MergedPlan>();
  // The labels of a new MergedPlan are zero, which is kConflict, so each slot is first given a
  // label that asks for no other read. The tracks all start at 0, and track 0 is marked in the end
  // through slot 0 alone.
  for (int32_t i = 0; i < quorlin::kPlanSlotCount; ++i) {
    merged->labels[i] = MergeLabel::kGoodInFirst;
    merged->salvage.slots[i].track = 0;
  }
  struct Slot {
    int32_t track;
    MergeLabel label;
  };
  // One slot each, on the first track there is and on others; the labels
  // that need another read, and those that do not.
  const std::vector<Slot> slots = {
      {0, MergeLabel::kMissing},      {3, MergeLabel::kShort},     {14, MergeLabel::kFlagged},
      {15, MergeLabel::kVoted},       {48, MergeLabel::kConflict}, {49, MergeLabel::kTakenFrom},
      {50, MergeLabel::kFlaggedSame}, {52, MergeLabel::kFlagged},
  };
  for (size_t k = 0; k < slots.size(); ++k) {
    merged->salvage.slots[k].track = slots[k].track;
    merged->labels[k] = slots[k].label;
  }
  // Left uninitialized here: TracksToReadAgain clears each entry before it marks any.
  bool reread[quorlin::D88Image::kTrackCount];
  quorlin::TracksToReadAgain(*merged, reread);
  std::vector<int32_t> tracks;
  for (int32_t t = 0; t < quorlin::D88Image::kTrackCount; ++t) {
    if (reread[t]) tracks.push_back(t);
  }
  // Missing on 0, short on 3 and flagged on 14 and 52 are marked; voted on 15, conflict on 48,
  // taken from a later dump on 49 and flagged the same on 50 are not.
  EXPECT_EQ(tracks, (std::vector<int32_t>{0, 3, 14, 52}));
}

}  // namespace
