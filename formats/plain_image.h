// A plain sector image (.2d, .2dd, .img): 256-byte sectors one after
// another, in the order C 0 H 0 R 1 to 16, C 0 H 1, C 1 H 0 and on, with no
// ID, mark or status of their own. Its geometry is told by its size alone.
#ifndef QUORLIN_FORMATS_PLAIN_IMAGE_H_
#define QUORLIN_FORMATS_PLAIN_IMAGE_H_

#include <cstdint>

#include "formats/decoded_disk.h"

namespace quorlin::formats {

/// The geometries a plain image can have.
enum class PlainGeometry : uint8_t {
  kNone,
  k2D,   ///< 327,680 bytes: 40 cylinders, 2 sides, 16 sectors of 256 bytes
  k2DD,  ///< 655,360 bytes: 80 cylinders
};

/// The geometry of a plain image of `size` bytes; kNone for any other size.
PlainGeometry PlainGeometryOfSize(int64_t size);

/// Decodes the plain image of `size` bytes at `bytes` into `disk`: each
/// sector a record of ID C, H, R 1 to 16, N 1, read good, at track index
/// 2 × C + H; media 2D or 2DD. False, adding nothing, for a size no
/// geometry has.
bool DecodePlainImage(const uint8_t* bytes, int64_t size, DecodedDisk* disk);

}  // namespace quorlin::formats

#endif  // QUORLIN_FORMATS_PLAIN_IMAGE_H_
