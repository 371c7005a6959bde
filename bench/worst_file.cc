/*
 * Each builder lays one long record chain on track 0 and then points other track table entries
 * into it by byte offset, so many tracks share the same bytes. The offsets assume the chain starts
 * at 0x2B0 and that a record takes 16 bytes plus its data.
 */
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
  // A walk stops at position count - 1: the first record's 2 carries it past position 0, and a 1
  // can't stop it later.
  for (size_t i = 1; i < recordCount; ++i) records.push_back({0, 0, 0, 0, 1, {}});
  if (planSectors) {
    for (int track : d88test::kPlanTracks) {
      for (const d88test::SectorRecord& record : d88test::StandardTrack(track)) {
        records.push_back(record);
        // Keeps the appended sectors from ending the walk by a count that matches their position.
        records.back().sectorCount = 1;
      }
    }
  }
  d88test::ImageBuilder image;
  image.Track(0, std::move(records));
  for (int track : d88test::kPlanTracks) image.TrackEntry(track, 0x2B0);
  return image.Build();
}

d88test::Bytes ManyEntries(size_t fileSize) {
  constexpr size_t kData = 16384;
  const size_t count = (fileSize - 0x2B0) / (16 + kData);
  std::vector<d88test::SectorRecord> records;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    records.push_back(
        {0, 0, static_cast<uint8_t>(i % 16 + 1), 1, 0xFFFF, d88test::Bytes(kData, 0x5A)});
  }
  d88test::ImageBuilder image;
  image.Track(0, std::move(records));
  for (int track = 1; track < 164; ++track) {
    // Track 1 starts at the second record, 0x2B0 + 16400; track 9 is back at the first.
    image.TrackEntry(track, static_cast<uint32_t>(0x2B0 + (track % 9) * (16 + kData)));
  }
  return image.Build();
}

d88test::Bytes ListingShape(size_t fileSize) {
  const size_t count = (fileSize - 0x2B0) / 16;
  std::vector<d88test::SectorRecord> records;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    records.push_back({0, 0, static_cast<uint8_t>(i % 16 + 1), 1, 0xFFFF, {}});
  }
  d88test::ImageBuilder image;
  image.Track(0, std::move(records));
  for (int track = 1; track < 164; ++track) {
    // Neighbouring tracks start seven records apart, so their listings overlap almost entirely.
    image.TrackEntry(track, static_cast<uint32_t>(0x2B0 + track * 16 * 7));
  }
  return image.Build();
}

}  // namespace bench
