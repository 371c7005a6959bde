// HFE files ("HXCPICFE", version 1, and "HXCHFEV3", version 3): a header,
// a list of tracks in 512-byte blocks, and each track's bit cells, its two
// sides interleaved in halves of 256 bytes, each byte's cells least
// significant bit first. Version 3 puts opcodes in the stream: NOP,
// SETINDEX, SETBITRATE and a byte, SKIPBITS and a byte, RAND (0xF0 to 0xF4
// in the stream's bit order: the file's bytes 0x0F, 0x8F, 0x4F, 0xCF,
// 0x2F).
#ifndef QUORLIN_FORMATS_HFE_H_
#define QUORLIN_FORMATS_HFE_H_

#include <cstdint>

#include "formats/decoded_disk.h"
#include "formats/imd.h"

namespace quorlin::formats {

/// Whether the bytes start as an HFE file: "HXCPICFE" or "HXCHFEV3".
bool LooksLikeHfe(const uint8_t* bytes, int64_t size);

/// Decodes the HFE file of `size` bytes at `bytes` into `disk`: each side
/// of each track read in the header's encoding first, which is only a
/// hint, and in the other where that finds no sector; placed as DecodeImd places
/// a track (by the step its IDs show), the media 2HD at 500 kbit/s, else 2D
/// for at most 42 cylinders in the IDs, else 2DD. A track list or a track
/// that points outside the file ends the decode there, said in `*end`.
/// False when it is no HFE file at all.
bool DecodeHfe(const uint8_t* bytes, int64_t size, DecodedDisk* disk, DecodeEnd* end);

}  // namespace quorlin::formats

#endif  // QUORLIN_FORMATS_HFE_H_
