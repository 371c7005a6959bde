#include "tool/salvage.h"

int32_t SalvageRun(D88Image& image, int32_t track, SectorId first, uint8_t* dest,
                   int32_t length) {
  if (first.n < 0 || first.n > 23 || length <= 0) return 0;
  const int32_t sectorSize = 128 << first.n;
  int32_t delivered = image.ReadSectors(track, first.c, first.h, first.r, first.n, dest, length);
  if (delivered == length) return delivered;

  // `delivered` counts the whole slots before the sector the run stopped at;
  // from that sector on, each slot is read and counted on its own.
  SectorId id = first;
  for (int32_t slot = 0; slot < delivered / sectorSize; ++slot) image.NextSector(&track, &id);
  for (int32_t at = delivered; at < length; at += sectorSize) {
    const int32_t step = length - at < sectorSize ? length - at : sectorSize;
    const int32_t got = image.ReadSector(track, id.c, id.h, id.r, id.n, dest + at, step);
    delivered += got;
    image.NextSector(&track, &id);
  }
  return delivered;
}
