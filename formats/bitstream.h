// The sectors of one track as a controller reads them from its bit cells:
// the address marks after their syncs (in MFM three A1 bytes written with
// a missing clock, 0x4489 on the disk; in FM the mark itself with the clock
// 0xC7), each ID field checked by its CRC, and the data field that follows
// it, checked too. What HFE and SCP files hold is decoded through this.
#ifndef QUORLIN_FORMATS_BITSTREAM_H_
#define QUORLIN_FORMATS_BITSTREAM_H_

#include <cstddef>
#include <cstdint>

#include "formats/decoded_disk.h"

namespace quorlin::formats {

/// A track's bit cells: `count` of them, the first the most significant
/// bit of `cells[0]`; a 1 is a flux transition.
struct TrackCells {
  const uint8_t* cells = nullptr;
  size_t count = 0;
};

/// What one decode of a track found.
struct TrackDecode {
  int32_t ids = 0;          ///< ID fields found, their CRC good or not
  int32_t idCrcErrors = 0;  ///< of them, with a CRC that fails
  int32_t dataCrcErrors = 0;
};

/// A sector found in a track's cells: what it is, the cell its ID's mark
/// ends at, and its data (`size` bytes at `data` of the decode's bytes;
/// none with 0).
struct FoundSector {
  DecodedSector sector;
  size_t at = 0;
  size_t data = 0;
  size_t size = 0;
};

/// Finds the sectors of `track` in `encoding` whose ID mark ends before
/// cell `idsBefore` (a field may run on past it), appending each to
/// `found` and its data to `bytes`, with what DecodeTrack says of each.
TrackDecode FindTrackSectors(const TrackCells& track, Encoding encoding, size_t idsBefore,
                             Growing<FoundSector>* found, Growing<uint8_t>* bytes);

/// Decodes the sectors of `track` in `encoding` and adds each to track
/// index `index` of `disk`, in the order they lie: its ID as read; status
/// 0xA0 and no data where the ID's CRC fails; 0xF0 and no data where no
/// data mark follows the ID within the gap a controller waits; 0xB0 where
/// the data's CRC fails; a deleted-data mark as byte 7 0x10; FM single
/// density. Returns what it found.
TrackDecode DecodeTrack(const TrackCells& track, Encoding encoding, int32_t index,
                        DecodedDisk* disk);

}  // namespace quorlin::formats

#endif  // QUORLIN_FORMATS_BITSTREAM_H_
