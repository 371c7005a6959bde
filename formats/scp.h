// SuperCard Pro flux files (.scp): "SCP", a header (revolutions, the
// track range, 16-bit cells, the resolution, a checksum), a table of each
// track's header, and per track and revolution the flux times, 16-bit
// big-endian in units of 25 ns × (resolution + 1), a 0 adding 65,536 to
// the next.
#ifndef QUORLIN_FORMATS_SCP_H_
#define QUORLIN_FORMATS_SCP_H_

#include <cstdint>

#include "formats/decoded_disk.h"
#include "formats/imd.h"

namespace quorlin::formats {

/// Whether the bytes start as an SCP file: "SCP" and room for its header.
bool LooksLikeScp(const uint8_t* bytes, int64_t size);

/// Decodes the SCP file of `size` bytes at `bytes` into `disk`: each
/// revolution's flux read into bit cells by a phase-locked loop whose cell
/// period is the nominal one (250, 300 or 500 kbit/s, MFM or FM, the one
/// that finds most IDs) scaled by the revolution's measured index-to-index
/// time, going on into the next revolution so that a sector across the
/// index is not lost. Each sector comes from the first revolution in which
/// its data's CRC holds; where none does, three or more copies vote byte by
/// byte, two give the first revolution's, and it stays flagged. Tracks are
/// placed as DecodeImd places them; a checksum that fails is said in
/// `*end`, not fatal. False when it is no SCP file at all.
bool DecodeScp(const uint8_t* bytes, int64_t size, DecodedDisk* disk, DecodeEnd* end);

}  // namespace quorlin::formats

#endif  // QUORLIN_FORMATS_SCP_H_
