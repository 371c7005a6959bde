/*
 * Builds one D88 image whose track 0 is a chain of 4 KiB records, and lays 64 equal copies of it
 * end to end.
 */
#include "testing/many_images.h"

#include <string>
#include <vector>

namespace d88test {

Bytes ImagesToTheEnd(size_t fileSize) {
  constexpr size_t kImages = 64;
  constexpr size_t kData = 4096;
  constexpr uint32_t kHeaderSize = 0x2B0;
  const size_t perImage = fileSize / kImages;
  // For a file of 64 MiB, perImage is 1048576 and count is 1047888 / 4112 = 254.
  const size_t count = perImage > kHeaderSize ? (perImage - kHeaderSize) / (16 + kData) : 0;
  std::vector<SectorRecord> records;
  for (size_t i = 0; i < count; ++i) {
    records.push_back({0, 0, static_cast<uint8_t>(i % 16 + 1), 1, 0xFFFF,
                       Bytes(kData, static_cast<uint8_t>(i * 7 + 1))});
  }
  ImageBuilder image;
  image.Name(std::string("HOST\xFF\xFF\0\0\0\0\0\0\0\0\xA0\x02", 16));
  image.Track(0, records);
  for (int track = 1; track < 164; ++track) {
    // Track 7 gets 0x2B0 + 2 * 4112 = 8912, the start of the third record.
    image.TrackEntry(track, kHeaderSize + static_cast<uint32_t>(track % 5 * (16 + kData)));
  }
  const Bytes one = image.Build();
  Bytes all;
  all.reserve(one.size() * kImages);
  for (size_t i = 0; i < kImages; ++i) all.insert(all.end(), one.begin(), one.end());
  return all;
}

}  // namespace d88test
