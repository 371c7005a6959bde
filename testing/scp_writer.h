// SCP flux files made from tracks of records, for the tests: each
// revolution's flux times as a drive would give them, with jitter and a
// drift of the disk's speed where asked.
#ifndef QUORLIN_TESTING_SCP_WRITER_H_
#define QUORLIN_TESTING_SCP_WRITER_H_

#include <vector>

#include "testing/d88_builder.h"

namespace d88test {

/// One track of an SCP file: its number (2 × cylinder + head) and each
/// revolution's records (at 250 kbit/s: MFM, or FM where the first record
/// is single density).
struct ScpTrack {
  int number = 0;
  std::vector<std::vector<SectorRecord>> revolutions;
};

/// How the flux is made: the speed of the disk against 300 rpm (1.0), the
/// jitter of each flux time in nanoseconds (drawn from a fixed seed), and
/// a starting point of the track's cells for each revolution (a sector
/// across the index where it is inside one).
struct ScpFlux {
  double speed = 1.0;
  int jitter = 0;
  size_t start = 0;  // in cells
};

/// The SCP file of `tracks`.
Bytes ScpFile(const std::vector<ScpTrack>& tracks, const ScpFlux& flux = {});

}  // namespace d88test

#endif  // QUORLIN_TESTING_SCP_WRITER_H_
