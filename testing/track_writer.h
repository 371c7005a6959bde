// A track's bit cells as a floppy controller writes them, for the tests of
// the decoders of flux and bitstream dumps: gaps, syncs, each ID field and
// data field with its CRC, in MFM or FM.
#ifndef QUORLIN_TESTING_TRACK_WRITER_H_
#define QUORLIN_TESTING_TRACK_WRITER_H_

#include <cstddef>
#include <vector>

#include "testing/d88_builder.h"

namespace d88test {

/// The cells of a track holding `records` in order (`fm`: FM, else MFM),
/// the first the most significant bit of byte 0; `*count` gets how many.
/// A record's status 0xA0 writes its ID's CRC wrong, 0xB0 its data's, 0xF0
/// no data field at all; a deleted mark writes the data under F8.
Bytes TrackCells(const std::vector<SectorRecord>& records, bool fm, size_t* count);

}  // namespace d88test

#endif  // QUORLIN_TESTING_TRACK_WRITER_H_
