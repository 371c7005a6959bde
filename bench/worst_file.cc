#include "bench/worst_file.h"

#include <utility>
#include <vector>

#include "testing/expected_outputs.h"

namespace bench {

d88test::Bytes EndlessTrack(size_t fileSize, bool planSectors) {
  std::vector<d88test::SectorRecord> records;
  const size_t recordCount = (fileSize - 0x2B0) / 16;
  records.reserve(recordCount);
  records.push_back({0, 0, 0, 0, 2, {}});
  for (size_t i = 1; i < recordCount; ++i) records.push_back({0, 0, 0, 0, 1, {}});
  if (planSectors) {
    for (int track : d88test::kPlanTracks) {
      for (const d88test::SectorRecord& record : d88test::StandardTrack(track)) {
        records.push_back(record);
        records.back().sectorCount = 1;
      }
    }
  }
  d88test::ImageBuilder image;
  image.Track(0, std::move(records));
  for (int track : d88test::kPlanTracks) image.TrackEntry(track, 0x2B0);
  return image.Build();
}

}  // namespace bench
