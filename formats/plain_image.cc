/*
 * Builds sector records out of bare bytes: the size is matched to a geometry first, then each
 * sector's ID is worked out from its position.
 */
#include "formats/plain_image.h"

namespace quorlin::formats {

namespace {

constexpr int32_t kSectorsPerTrack = 16;
constexpr int32_t kSectorSize = 256;
constexpr int64_t kTrackBytes = kSectorsPerTrack * kSectorSize;

}  // namespace

PlainGeometry PlainGeometryOfSize(int64_t size) {
  if (size == 40 * 2 * kTrackBytes) return PlainGeometry::k2D;
  if (size == 80 * 2 * kTrackBytes) return PlainGeometry::k2DD;
  return PlainGeometry::kNone;
}

bool DecodePlainImage(const uint8_t* bytes, int64_t size, DecodedDisk* disk) {
  const PlainGeometry geometry = PlainGeometryOfSize(size);
  if (geometry == PlainGeometry::kNone) return false;
  disk->media = geometry == PlainGeometry::k2D ? d88::kMedia2D : d88::kMedia2DD;
  // Divides exactly, as only the two accepted sizes get here: 80 tracks or 160, so no sector below
  // runs past `size`.
  const int32_t tracks = static_cast<int32_t>(size / kTrackBytes);
  for (int32_t track = 0; track < tracks; ++track) {
    for (int32_t r = 1; r <= kSectorsPerTrack; ++r) {
      DecodedSector sector;
      sector.c = static_cast<uint8_t>(track / 2);
      sector.h = static_cast<uint8_t>(track % 2);
      sector.r = static_cast<uint8_t>(r);
      sector.n = 1;
      // R counts from 1 but offsets from 0: track 3, R 2 (C 1, H 1) starts at 3 × 4,096 + 256 =
      // 12,544.
      const int64_t at = track * kTrackBytes + (r - 1) * kSectorSize;
      disk->AddSector(track, sector, bytes + at, kSectorSize);
    }
  }
  return true;
}

}  // namespace quorlin::formats
