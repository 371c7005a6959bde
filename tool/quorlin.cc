#include "tool/quorlin.h"

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "tool/cut.h"
#include "tool/error_line.h"
#include "tool/plan.h"

namespace {

constexpr char kUsageText[] = "Usage: quorlin [d88file]";

// "ファイルをオープンできません." in Shift_JIS: the file cannot be opened.
constexpr char kOpenFailureText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E";

constexpr bool PlanFitsTransferBuffer() {
  for (const PlannedCut& cut : ExtractionPlan) {
    if (cut.skip < 0 || cut.length < 0 || cut.skip > kTransferBufferSize - cut.length) {
      return false;
    }
  }
  return true;
}
static_assert(PlanFitsTransferBuffer(), "a cut does not fit the transfer buffer");

// Flushes the progress lines; reports and returns false when standard output
// was closed or could not take them.
bool FinishStandardOutput(bool wasOpen) {
  errno = 0;
  if (wasOpen && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const int error = wasOpen ? errno : EBADF;
  ErrorLine()
      .Text("quorlin: cannot write standard output: ")
      .Text(platform::ErrorText(error))
      .Write();
  return false;
}

// Says that `path` holds nothing to cut, and why.
int ReportNoImage(const char* path) {
  const platform::Error error = Reader.ReadError();
  ErrorLine line;
  line.Text("quorlin: ").Path(path);
  if (error != 0) {
    line.Text(": cannot read the image: ").Text(platform::ErrorText(error));
  } else {
    line.Text(": no disk image in the file");
  }
  line.Write();
  return kStatusUsage;
}

}  // namespace

int RunQuorlin(int argc, char** argv) {
  const bool outputOpen = platform::PrepareProcess();
  if (argc != 2) {
    ErrorLine().Text(kUsageText).Write();
    return kStatusUsage;
  }
  const char* path = argv[1];
  if (!Reader.Open(path)) {
    ErrorLine().Text(kOpenFailureText).Write();
    ErrorLine()
        .Text("quorlin: cannot open ")
        .Path(path)
        .Text(": ")
        .Text(platform::ErrorText(Reader.OpenError()))
        .Write();
    return kStatusUsage;
  }
  // Cutting a file with no image would only replace good outputs with zeros.
  if (!Reader.Select(kPlanImage)) return ReportNoImage(path);
  Reader.SetSectorRange(kPlanFirstSector, kPlanLastSector);

  bool complete = true;
  for (const PlannedCut& cut : ExtractionPlan) {
    complete &= CutFile(cut.name, cut.track, cut.c, cut.h, cut.firstR, cut.n, cut.skip,
                        cut.length);
  }
  complete &= FinishStandardOutput(outputOpen);
  return complete ? kStatusComplete : kStatusIncomplete;
}
