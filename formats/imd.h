// ImageDisk files (.imd): "IMD " and a version, a comment ended by 0x1A,
// then for each track its mode (FM or MFM at 500, 300 or 250 kbit/s), its
// cylinder and head (with the flags of an optional cylinder map, 0x80, and
// head map, 0x40), its sector count and size code (0xFF: a table of sizes),
// the sector numbering map and the optional maps, and for each sector a
// record: 0 unavailable, 1 normal, 2 compressed (one byte for all), 3 and 4
// deleted, 5 and 6 with a data error, 7 and 8 deleted with a data error.
#ifndef QUORLIN_FORMATS_IMD_H_
#define QUORLIN_FORMATS_IMD_H_

#include <cstdint>

#include "formats/decoded_disk.h"

namespace quorlin::formats {

/// Whether `size` bytes at `bytes` start as an ImageDisk file does: "IMD ",
/// a version of digits and dots, and ':' within the first line.
bool LooksLikeImd(const uint8_t* bytes, int64_t size);

/// Decodes the ImageDisk file of `size` bytes at `bytes` into `disk`,
/// every track that decodes whole; a damaged one ends the decode there,
/// said in `*end`. A sector keeps its ID as the file gives it (the
/// numbering map, and the cylinder and head maps where present); a data
/// error is status 0xB0, a deleted mark byte 7 0x10, an unavailable
/// sector a record of status 0xF0 and no data, an FM track single
/// density. A track is placed at 2 × (cylinder ÷ step) + head, the step 2
/// when most tracks' IDs have C equal to half their cylinder and 1
/// otherwise (a track whose IDs carry another C stays where it was read);
/// the first track at an index keeps it. The media is 2HD for a file of
/// tracks at 500 kbit/s, else 2D for at most 42 cylinders in the IDs, else
/// 2DD. False when it is no ImageDisk file at all.
bool DecodeImd(const uint8_t* bytes, int64_t size, DecodedDisk* disk, DecodeEnd* end);

}  // namespace quorlin::formats

#endif  // QUORLIN_FORMATS_IMD_H_
