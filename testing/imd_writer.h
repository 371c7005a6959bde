// ImageDisk files made from tracks of records, for the tests: what a
// floppy toolkit would write of a disk, with what the tests need of it (a
// sector marked with a data error, deleted, unavailable or compressed, FM
// tracks, a 96-tpi read).
#ifndef QUORLIN_TESTING_IMD_WRITER_H_
#define QUORLIN_TESTING_IMD_WRITER_H_

#include <cstdint>
#include <vector>

#include "testing/d88_builder.h"

namespace d88test {

/// One track of an ImageDisk file: its mode (0 to 2 FM, 3 to 5 MFM), the
/// physical cylinder and head it was read at, its records (their C, H, R
/// and N, data and status: 0xB0 a data error, 0xF0 unavailable; a deleted
/// mark from `deletedMark`), written with a cylinder and head map where
/// their IDs differ from where they were read, and compressed where a
/// sector's bytes are all one value.
struct ImdTrack {
  uint8_t mode = 5;
  uint8_t cylinder = 0;
  uint8_t head = 0;
  std::vector<SectorRecord> records;
};

/// The ImageDisk file of `tracks`, in order, after a comment.
Bytes ImdFile(const std::vector<ImdTrack>& tracks);

/// The tracks of the sample image (0 to 79, 250 kbit/s MFM), as an
/// ImageDisk file would hold them: track index T read at cylinder
/// `step` × (T / 2), head T % 2.
std::vector<ImdTrack> SampleImdTracks(int step = 1);

}  // namespace d88test

#endif  // QUORLIN_TESTING_IMD_WRITER_H_
