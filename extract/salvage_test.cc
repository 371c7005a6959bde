// What a salvage leaves in its area, whatever the area held before.
#include "extract/salvage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "extract/verdict.h"
#include "testing/d88_builder.h"
#include "testing/read_faults.h"
#include "testing/temp_dir.h"

namespace {

// Writes `image` to the file `name` of `dir` and makes its image 0 current
// in `reader`.
bool OpenDump(const d88test::TempDir& dir, const std::string& name, const d88test::Bytes& image,
              quorlin::D88Image* reader) {
  const std::string path = dir.File(name);
  return d88test::WriteFile(path, image) && reader->Open(path.c_str()) && reader->Select(0);
}

TEST(SalvageTest, BytesNoReadGaveAreZeroWhateverTheAreaHeld) {
  auto shortened = d88test::StandardTrack(48);
  shortened[0].data.resize(100);  // MUS00's first sector: 100 bytes of 256
  const d88test::Bytes whole = d88test::SampleImage().Build();
  struct Case {
    const char* what;
    d88test::Bytes image;
  };
  for (const Case& c : std::vector<Case>{
           {"undamaged", whole},
           {"a short record and an absent track",
            d88test::SampleImage().Track(48, shortened).RemoveTrack(49).Build()},
           {"cut off in track 52", d88test::Bytes(whole.begin(), whole.begin() + 340000)},
       }) {
    SCOPED_TRACE(c.what);
    d88test::TempDir dir;
    quorlin::D88Image reader;
    ASSERT_TRUE(OpenDump(dir, "one.d88", c.image, &reader));
    std::vector<std::vector<uint8_t>> areas;
    for (uint8_t before : {0x00, 0xAA}) {
      auto salvage = std::make_unique<quorlin::PlanSalvage>();
      std::vector<uint8_t> area(quorlin::kPlanBytes, before);
      quorlin::SalvagePlan(reader, area.data(), salvage.get());
      // Each output's bytes past what it found are the zero fill.
      for (const quorlin::SalvagedOutput& output : salvage->outputs) {
        const quorlin::SalvagedSlot* slots = salvage->SlotsOf(output);
        for (int32_t i = 0; i < output.slotCount; ++i) {
          for (int32_t at = slots[i].delivered; at < slots[i].size; ++at) {
            ASSERT_EQ(output.run[slots[i].at + at], 0) << output.cut->name << " slot " << i;
          }
        }
      }
      areas.push_back(area);
    }
    EXPECT_EQ(areas[0], areas[1]);
  }
}

// A salvage that keeps no bytes (a scan's) finds what one that keeps them
// finds, and tells the same of every output, without writing its area.
TEST(SalvageTest, ASalvageThatKeepsNoBytesTellsWhatOneThatDoesTells) {
  auto track = [](int index, auto change) {
    auto records = d88test::StandardTrack(index);
    for (size_t k = 0; k < records.size(); ++k) change(k, records[k].data);
    return records;
  };
  auto filler = [](size_t, d88test::Bytes& data) { std::fill(data.begin(), data.end(), 0xE5); };
  // MUS00 to MUS04: sectors of one value each, the values differing
  // between sectors; one sector of filler then data; a sector differing
  // only in its last byte; filler in a short sector.
  auto mixed = [](size_t k, d88test::Bytes& data) {
    std::fill(data.begin(), data.end(), k < 3 ? static_cast<uint8_t>(k) : 0xE5);
    if (k == 4) data[5] = 1;
    if (k == 7) data.back() = 0;
    if (k == 9) data.resize(100);
  };
  auto flagged = d88test::StandardTrack(14);
  flagged[3].status = 0xB0;
  const d88test::Bytes whole = d88test::SampleImage().Build();
  d88test::ImageBuilder allFiller = d88test::SampleImage();
  for (int t : {0, 3, 14, 15, 48, 49, 50, 51, 52}) allFiller.Track(t, track(t, filler));
  const std::vector<d88test::Bytes> images = {
      whole,
      d88test::SampleImage().Track(48, track(48, mixed)).Track(14, flagged).Build(),
      d88test::SampleImage().Track(48, track(48, filler)).RemoveTrack(49).Build(),
      allFiller.Build(),
      d88test::Bytes(whole.begin(), whole.begin() + 340000),
      d88test::Bytes(whole.begin(), whole.begin() + 0x2B0 + 100),
  };
  d88test::TempDir dir;
  quorlin::D88Image reader;
  auto facts = std::make_unique<quorlin::PlanSalvage>();
  facts->keepsBytes = false;
  std::vector<uint8_t> untouched(quorlin::kPlanBytes, 0x5A);
  std::vector<uint8_t> factsArea = untouched;
  for (size_t k = 0; k < images.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(OpenDump(dir, std::to_string(k) + ".d88", images[k], &reader));
    auto bytes = std::make_unique<quorlin::PlanSalvage>();
    std::vector<uint8_t> area(quorlin::kPlanBytes);
    quorlin::SalvagePlan(reader, area.data(), bytes.get());
    // Laid out once, then read again for every dump, as a scan does.
    if (k == 0) {
      quorlin::SalvagePlan(reader, factsArea.data(), facts.get());
    } else {
      quorlin::SalvagePlanAgain(reader, factsArea.data(), facts.get(), facts->slots);
      quorlin::SumUpOutputs(facts.get());
    }
    EXPECT_EQ(factsArea, untouched);
    EXPECT_EQ(facts->readError, bytes->readError);
    for (int32_t i = 0; i < quorlin::kPlanSlotCount; ++i) {
      const quorlin::SalvagedSlot& a = bytes->slots[i];
      const quorlin::SalvagedSlot& b = facts->slots[i];
      EXPECT_EQ(b.delivered, a.delivered) << i;
      EXPECT_EQ(b.found, a.found) << i;
      EXPECT_EQ(b.problem, a.problem) << i;
      EXPECT_EQ(b.flags, a.flags) << i;
      EXPECT_EQ(b.record.offset, a.record.offset) << i;
    }
    for (int32_t o = 0; o < quorlin::kPlanOutputCount; ++o) {
      const quorlin::SalvagedOutput& a = bytes->outputs[o];
      const quorlin::SalvagedOutput& b = facts->outputs[o];
      EXPECT_EQ(b.found, a.found) << o;
      EXPECT_EQ(b.filler, a.filler) << o;
      EXPECT_EQ(b.fillerValue, a.fillerValue) << o;
      EXPECT_EQ(b.holdsData, a.holdsData) << o;
      EXPECT_EQ(b.readError, a.readError) << o;
    }
  }
}

// A disk whose tracks lie in order is read forward, once, 16 KiB at a
// time: no byte of it twice, whatever lies between or after the plan's
// tracks.
TEST(SalvageTest, ATidyDiskIsReadForwardOnceAWindowAtATime) {
  std::vector<d88test::SectorRecord> large;  // 16 sectors of 1 KiB: 4 tracks pass 64 KiB
  for (uint8_t r = 1; r <= 16; ++r) large.push_back({24, 0, r, 3, 16, d88test::Bytes(1024, r)});
  d88test::ImageBuilder largeTracks;
  for (int track = 40; track < 60; ++track) largeTracks.Track(track, large);
  struct Case {
    const char* what;
    d88test::Bytes file;
  };
  for (const Case& c : std::vector<Case>{
           {"the sample", d88test::SampleImage().Build()},
           {"without track 0", d88test::SampleImage().RemoveTrack(0).Build()},
           {"track 52 alone, another image after it",
            d88test::Concat(d88test::ImageBuilder().StandardTracks(52, 52).Build(),
                            d88test::SampleImage().Build())},
           {"tracks of 1 KiB sectors", largeTracks.Build()},
       }) {
    SCOPED_TRACE(c.what);
    d88test::TempDir dir;
    quorlin::D88Image reader;
    ASSERT_TRUE(OpenDump(dir, "one.d88", c.file, &reader));
    // From the first track the plan reads to the end of the file.
    int64_t first = -1;
    for (int32_t track = 0; track < quorlin::D88Image::kTrackCount && first < 0; ++track) {
      if (quorlin::kPlanReadsTrack.read[track]) first = reader.TrackOffset(track);
    }
    ASSERT_GE(first, 0);
    const int64_t span = static_cast<int64_t>(c.file.size()) - first;
    auto salvage = std::make_unique<quorlin::PlanSalvage>();
    std::vector<uint8_t> area(quorlin::kPlanBytes);
    const d88test::ReadCounter counter;
    quorlin::SalvagePlan(reader, area.data(), salvage.get());
    EXPECT_LE(counter.bytes(), span);
    EXPECT_LE(counter.reads(), span / 16384 + 1);
    EXPECT_GT(counter.reads(), 0);
  }
}

// Where the tracks do not lie in order, a walk's first read is the window's
// usual first read: one for each of the plan's tracks at most.
TEST(SalvageTest, ADiskWhoseTracksDoNotLieInOrderIsReadAFewReadsATrack) {
  d88test::TempDir dir;
  quorlin::D88Image reader;
  d88test::ImageBuilder sample = d88test::SampleImage();
  sample.TrackEntry(2, 0x2B0 + 60 * 16 * (16 + 256));  // track 2 where track 60 is
  ASSERT_TRUE(OpenDump(dir, "one.d88", sample.Build(), &reader));
  auto salvage = std::make_unique<quorlin::PlanSalvage>();
  std::vector<uint8_t> area(quorlin::kPlanBytes);
  const d88test::ReadCounter counter;
  quorlin::SalvagePlan(reader, area.data(), salvage.get());
  EXPECT_LE(counter.reads(), quorlin::kPlanTrackCount);
  EXPECT_EQ(quorlin::CountCompleteWithData(*salvage), quorlin::kPlanOutputCount);
}

}  // namespace

namespace {

TEST(SalvageTest, AnotherDumpReadOnTheSameLayoutGivesWhatItGivesAlone) {
  auto flagged = d88test::StandardTrack(14);
  flagged[3].status = 0xB0;
  auto shortened = d88test::StandardTrack(48);
  shortened[0].data.resize(100);
  const d88test::Bytes whole = d88test::SampleImage().Build();
  const std::vector<d88test::Bytes> images = {
      d88test::SampleImage().Track(14, flagged).Track(48, shortened).RemoveTrack(49).Build(),
      whole,
      d88test::Bytes(whole.begin(), whole.begin() + 340000),
      d88test::SampleImage().RemoveTrack(14).RemoveTrack(0).Build(),
      // A flagged sector, then a dump that lacks its track.
      d88test::SampleImage().Track(14, flagged).Build(),
      d88test::SampleImage().RemoveTrack(14).Build(),
  };
  d88test::TempDir dir;
  quorlin::D88Image reader;
  auto again = std::make_unique<quorlin::PlanSalvage>();
  std::vector<quorlin::SalvagedSlot> slots(quorlin::kPlanSlotCount);
  auto inPlace = std::make_unique<quorlin::PlanSalvage>();
  for (size_t k = 0; k < images.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(OpenDump(dir, std::to_string(k) + ".d88", images[k], &reader));
    auto alone = std::make_unique<quorlin::PlanSalvage>();
    std::vector<uint8_t> aloneArea(quorlin::kPlanBytes, 0x11);
    quorlin::SalvagePlan(reader, aloneArea.data(), alone.get());
    // The same dump after the one before it, on that one's layout, into
    // slots whose last contents were another dump's.
    std::vector<uint8_t> area(quorlin::kPlanBytes, 0x22);
    if (k == 0) {
      quorlin::SalvagePlan(reader, area.data(), again.get());
      for (int32_t i = 0; i < quorlin::kPlanSlotCount; ++i) slots[i] = again->slots[i];
    } else {
      quorlin::SalvagePlanAgain(reader, area.data(), again.get(), slots.data());
    }
    EXPECT_EQ(area, aloneArea);
    EXPECT_EQ(again->readError, alone->readError);
    // And into the salvage's own slots, its outputs summed up after.
    std::vector<uint8_t> placeArea(quorlin::kPlanBytes, 0x33);
    if (k == 0) {
      quorlin::SalvagePlan(reader, placeArea.data(), inPlace.get());
    } else {
      quorlin::SalvagePlanAgain(reader, placeArea.data(), inPlace.get(), inPlace->slots);
      quorlin::SumUpOutputs(inPlace.get());
      EXPECT_EQ(placeArea, aloneArea);
      for (int32_t i = 0; i < quorlin::kPlanSlotCount; ++i) {
        for (const quorlin::SalvagedSlot* slot : {&inPlace->slots[i], &slots[i]}) {
          EXPECT_EQ(slot->delivered, alone->slots[i].delivered) << i;
          EXPECT_EQ(slot->problem, alone->slots[i].problem) << i;
          EXPECT_EQ(slot->found, alone->slots[i].found) << i;
          EXPECT_EQ(slot->flags, alone->slots[i].flags) << i;
          EXPECT_EQ(slot->readError, alone->slots[i].readError) << i;
          EXPECT_EQ(slot->record.offset, alone->slots[i].record.offset) << i;
        }
      }
      for (int32_t o = 0; o < quorlin::kPlanOutputCount; ++o) {
        EXPECT_EQ(inPlace->outputs[o].found, alone->outputs[o].found) << o;
        EXPECT_EQ(inPlace->outputs[o].filler, alone->outputs[o].filler) << o;
        EXPECT_EQ(inPlace->outputs[o].holdsData, alone->outputs[o].holdsData) << o;
      }
    }
    for (int32_t i = 0; i < quorlin::kPlanSlotCount; ++i) {
      const quorlin::SalvagedSlot& a = alone->slots[i];
      const quorlin::SalvagedSlot& b = slots[i];
      EXPECT_EQ(b.track, a.track) << i;
      EXPECT_EQ(b.at, a.at) << i;
      EXPECT_EQ(b.size, a.size) << i;
      EXPECT_EQ(b.readError, a.readError) << i;
      EXPECT_EQ(b.delivered, a.delivered) << i;
      EXPECT_EQ(b.found, a.found) << i;
      EXPECT_EQ(b.problem, a.problem) << i;
      EXPECT_EQ(b.flags, a.flags) << i;
      EXPECT_EQ(b.record.offset, a.record.offset) << i;
    }
  }
}

}  // namespace

namespace {

TEST(SalvageTest, EachSlotSaysWhatKeptItFromItsSector) {
  // MUS00's three sectors (track 48, R 1 to 3) and MUS05's first (track
  // 49), each kept from its slot another way.
  auto track48 = d88test::StandardTrack(48);
  track48[0].data.clear();      // a record of no data
  track48[1].data.resize(100);  // short
  track48[2].r = 17;            // another ID: R 3 is not on the track
  const d88test::Bytes image = d88test::SampleImage().Track(48, track48).RemoveTrack(49).Build();
  d88test::TempDir dir;
  quorlin::D88Image reader;
  ASSERT_TRUE(OpenDump(dir, "one.d88", image, &reader));
  auto salvage = std::make_unique<quorlin::PlanSalvage>();
  std::vector<uint8_t> area(quorlin::kPlanBytes);
  quorlin::SalvagePlan(reader, area.data(), salvage.get());
  const quorlin::SalvagedOutput& mus00 = salvage->outputs[2];
  const quorlin::SalvagedOutput& mus05 = salvage->outputs[7];
  ASSERT_STREQ(mus00.cut->name, "MUS00");
  ASSERT_STREQ(mus05.cut->name, "MUS05");
  const quorlin::SalvagedSlot* slots = salvage->SlotsOf(mus00);
  EXPECT_EQ(slots[0].problem, quorlin::SlotProblem::kShortData);
  EXPECT_EQ(slots[0].delivered, 0);
  EXPECT_TRUE(slots[0].found);
  EXPECT_EQ(slots[1].problem, quorlin::SlotProblem::kShortData);
  EXPECT_EQ(slots[1].delivered, 100);
  EXPECT_EQ(slots[2].problem, quorlin::SlotProblem::kIdNotOnTrack);
  EXPECT_FALSE(slots[2].found);
  EXPECT_EQ(salvage->SlotsOf(mus05)[0].problem, quorlin::SlotProblem::kTrackAbsent);
  EXPECT_EQ(salvage->readError, 0);
}

}  // namespace
