// A file of 64 images built so that a walk of any of them runs through all
// the later ones to the end of the file: what a reader that reads each
// image on its own reads 32 times over.
#ifndef QUORLIN_TESTING_MANY_IMAGES_H_
#define QUORLIN_TESTING_MANY_IMAGES_H_

#include <cstddef>

#include "testing/d88_builder.h"

namespace d88test {

/// 64 images of about `fileSize` bytes in all, each of one chain of 4 KiB
/// records on track 0 (sector count 0xFFFF) with every other track's entry
/// at one of its first five records. Each image's header reads as a record
/// whose data is the rest of the header (its name holds the sector count
/// 0xFFFF and the data size 0x2A0), so that every walk runs on through the
/// images after its own.
Bytes ImagesToTheEnd(size_t fileSize);

}  // namespace d88test

#endif  // QUORLIN_TESTING_MANY_IMAGES_H_
