#include "tool/quorlin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// Puts /dev/null on any of descriptors 0 to 2 that is closed, so that no file
// quorlin opens takes the place of a standard stream. Returns false when
// standard output was closed.
bool ProtectStandardDescriptors() {
  bool outputOpen = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (fd == 1) outputOpen = false;
    const int placeholder = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (placeholder != fd && placeholder != -1) close(placeholder);
  }
  return outputOpen;
}

// Flushes the progress lines; reports and returns false when standard output
// was closed or could not take them.
bool FinishStandardOutput(bool wasOpen) {
  errno = 0;
  if (wasOpen && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const int error = wasOpen ? errno : EBADF;
  std::fprintf(stderr, "quorlin: cannot write standard output: %s\n",
               std::strerror(error != 0 ? error : EIO));
  return false;
}

}  // namespace

int RunQuorlin(int argc, char** argv) {
  const bool outputOpen = ProtectStandardDescriptors();
  if (argc != 2) {
    std::fputs(kUsageText, stderr);
    return kStatusUsage;
  }
  if (!Reader.Open(argv[1])) {
    std::fputs(kOpenFailureText, stderr);
    return kStatusUsage;
  }
  // With no image in the file the cuts still run, and find nothing.
  Reader.Select(kPlanImage);
  Reader.SetSectorRange(kPlanFirstSector, kPlanLastSector);

  bool complete = true;
  for (const PlannedCut& cut : ExtractionPlan) {
    complete &= CutFile(cut.name, cut.track, cut.c, cut.h, cut.firstR, cut.n, cut.skip,
                        cut.length);
  }
  complete &= FinishStandardOutput(outputOpen);
  return complete ? kStatusComplete : kStatusIncomplete;
}
