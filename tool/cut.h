// Cutting one run of sectors into one output file.
#ifndef QUORLIN_TOOL_CUT_H_
#define QUORLIN_TOOL_CUT_H_

#include <cstdint>

#include "d88/d88_image.h"

/// Size of `TransferBuffer`; every cut fits in it.
inline constexpr int32_t kTransferBufferSize = 0x50000;

/// The reader quorlin cuts from, for the life of the process.
extern D88Image Reader;

/// Where each cut's sectors land, from its first byte.
extern uint8_t TransferBuffer[kTransferBufferSize];

/// Reads `length` bytes of sectors from `Reader`, starting at sector
/// (c, h, r, n) on `track`, into `TransferBuffer`, prints the progress line
/// and writes `length` bytes of the buffer from `skip` to the file `name` in
/// the current directory. A sector the image lacks does not end the run:
/// every 256-byte slot holds what the image has of its own sector, and the
/// bytes it lacks are 0.
///
/// An existing regular file `name` is replaced only once the new one is
/// complete, and only when this process may write it; a link, a directory,
/// any other kind of file and the image being read are left as they are. When the system fails a read of the image the
/// output is not written at all. Reports on standard error when the image
/// cannot be read, lacks some of the bytes, or the file cannot be written,
/// and then returns false; true when the output was written complete.
/// Requires 0 <= skip, 0 <= length and skip + length <= kTransferBufferSize.
bool CutFile(const char* name, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
             int32_t skip, int32_t length);

#endif  // QUORLIN_TOOL_CUT_H_
