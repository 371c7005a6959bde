// Reading a run of sectors from a damaged image without losing any of it.
#ifndef QUORLIN_TOOL_SALVAGE_H_
#define QUORLIN_TOOL_SALVAGE_H_

#include <cstdint>

#include "d88/d88_image.h"

/// Reads `length` bytes of the run of sectors that starts at `first` on
/// track `track` into `dest`, which the caller has zeroed. Where
/// `ReadSectors` stops short, the run goes on with the next sector by the
/// same stepping rule, to the end: every slot of 128 << n bytes holds what
/// the image delivers for its own sector (a short or cut-off sector's bytes,
/// then zeros) and stays zero where its sector is missing. Returns the
/// number of bytes that came from the image.
int32_t SalvageRun(D88Image& image, int32_t track, SectorId first, uint8_t* dest,
                   int32_t length);

#endif  // QUORLIN_TOOL_SALVAGE_H_
