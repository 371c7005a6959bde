// What a salvage leaves in its area, whatever the area held before.
#include "extract/salvage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/temp_dir.h"

namespace {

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
    ASSERT_TRUE(d88test::WriteFile(dir.File("one.d88"), c.image));
    quorlin::D88Image reader;
    ASSERT_TRUE(reader.Open(dir.File("one.d88").c_str()));
    ASSERT_TRUE(reader.Select(0));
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

}  // namespace
