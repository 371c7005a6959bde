#include "tool/quorlin.h"

#include <cstdio>

#include "tool/cut.h"
#include "tool/plan.h"

namespace {

constexpr char kUsageText[] = "Usage: quorlin [d88file]\n";

// "ファイルをオープンできません.\n" in Shift_JIS: the file cannot be opened.
constexpr char kOpenFailureText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";

constexpr bool PlanFitsTransferBuffer() {
  for (const PlannedCut& cut : ExtractionPlan) {
    if (cut.skip < 0 || cut.length < 0 || cut.skip > kTransferBufferSize - cut.length) {
      return false;
    }
  }
  return true;
}
static_assert(PlanFitsTransferBuffer(), "a cut does not fit the transfer buffer");

}  // namespace

int RunQuorlin(int argc, char** argv) {
  if (argc != 2) {
    std::fputs(kUsageText, stderr);
    return kStatusUsage;
  }
  if (!Reader.Open(argv[1])) {
    std::fputs(kOpenFailureText, stderr);
    return kStatusUsage;
  }
  // With no image in the file the cuts still run, and find nothing.
  Reader.Select(0);
  Reader.SetSectorRange(kPlanFirstSector, kPlanLastSector);

  bool complete = true;
  for (const PlannedCut& cut : ExtractionPlan) {
    complete &= CutFile(cut.name, cut.track, cut.c, cut.h, cut.firstR, cut.n, cut.skip,
                        cut.length);
  }
  return complete ? kStatusComplete : kStatusIncomplete;
}
