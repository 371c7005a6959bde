// HFE files made from tracks of records, for the tests: version 1, or 3
// with opcodes in each side's stream.
#ifndef QUORLIN_TESTING_HFE_WRITER_H_
#define QUORLIN_TESTING_HFE_WRITER_H_

#include <vector>

#include "testing/d88_builder.h"

namespace d88test {

/// One cylinder's two sides, each its records in order.
struct HfeCylinder {
  std::vector<SectorRecord> sides[2];
};

/// The HFE file of `cylinders` (MFM, or FM with `fm` or on a side whose
/// first record is single density, at 250 kbit/s), in
/// version 3 with `v3`: then each side's stream starts with SETINDEX, NOP
/// and SETBITRATE.
Bytes HfeFile(const std::vector<HfeCylinder>& cylinders, bool fm, bool v3);

/// The sample's 80 tracks as 40 cylinders of two sides.
std::vector<HfeCylinder> SampleHfeCylinders();

}  // namespace d88test

#endif  // QUORLIN_TESTING_HFE_WRITER_H_
