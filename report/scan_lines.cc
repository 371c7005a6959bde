#include "report/scan_lines.h"

#include <cstring>

#include "platform/files.h"
#include "report/outside_bytes.h"
#include "report/report_out.h"
#include "report/verdict_words.h"

namespace quorlin {

namespace {

// A path as lines show it: no control byte reaches the terminal, nor any
// byte beyond ASCII where the terminal shows only ASCII.
void PrintPath(const char* path) {
  const Shown rules =
      quorlin::platform::TerminalTakesOnlyAscii(stdout) ? Shown::kAscii : Shown::kTerminal;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
  size_t left = std::strlen(path);
  while (left > 0) {
    char form[kLongestShownUnit];
    size_t formLength = 0;
    const size_t used = ShowUnit(p, left, rules, false, form, &formLength);
    ReportText(form, formLength);
    p += used;
    left -= used;
  }
}

void PrintImageLine(const ScannedFile& file, int32_t index) {
  const ScannedImage& image = file.images[index];
  PrintPath(file.path);
  if (image.failed != ScannedImage::Failed::kNo) {
    char what[kVerdictTextSize];
    HeaderFailureText(image.failed == ScannedImage::Failed::kHeader ? index : 0, what, sizeof what);
    ReportPrintf(": %s: %s\n", what, quorlin::platform::ErrorText(image.error));
    return;
  }
  ReportPrintf(": image %d: ", static_cast<int>(index));
  const RunVerdict& verdict = image.verdict;
  char why[kVerdictTextSize];
  WhyNothingText(verdict, why, sizeof why);
  if (image.showsOutputs) {
    char summary[kVerdictTextSize];
    SummaryText(verdict, summary, sizeof summary);
    ReportPrintf("%s", summary);
    if (verdict.nothing != NothingWritten::kNo)
      ReportPrintf("; quorlin would write nothing: %s", why);
  } else {
    ReportPrintf("quorlin would write nothing: %s", why);
  }
  ReportPrintf("%s\n", file.Cut(index) ? " (quorlin would cut it)" : "");
}

}  // namespace

void PrintScanLines(const ScannedFile& file) {
  if (!file.opened) {
    ReportPrintf("cannot open ");
    PrintPath(file.path);
    ReportPrintf(" as a D88 file: %s\n", quorlin::platform::ErrorText(file.openError));
    return;
  }
  if (file.imageCount == 0) {
    PrintPath(file.path);
    ReportPrintf(": no disk image in the file\n");
    return;
  }
  for (int32_t index = 0; index < file.imageCount; ++index) PrintImageLine(file, index);
}

void PrintUnlistedFolder(const char* path, quorlin::SystemError error) {
  ReportPrintf("cannot read the folder ");
  PrintPath(path);
  ReportPrintf(": %s\n", quorlin::platform::ErrorText(error));
}

void PrintScanAnswer(int32_t files, int32_t images, const CutImage* cuts, int32_t cutCount,
                     int32_t unread) {
  ReportPrintf("scanned %d %s, %d %s; quorlin would cut", static_cast<int>(files),
               files == 1 ? "file" : "files", static_cast<int>(images),
               images == 1 ? "image" : "images");
  if (cutCount == 0) {
    ReportPrintf(" none of them\n");
  } else {
    ReportPrintf(":");
    bool first = true;
    // The complete ones first, then the others, each in path order.
    for (const bool complete : {true, false}) {
      for (int32_t k = 0; k < cutCount; ++k) {
        if ((cuts[k].incomplete == 0) != complete) continue;
        ReportPrintf("%s ", first ? "" : ",");
        first = false;
        PrintPath(cuts[k].path);
        if (complete) {
          ReportPrintf(" image %d (complete)", static_cast<int>(cuts[k].image));
        } else {
          ReportPrintf(" image %d (%d of %d outputs incomplete)", static_cast<int>(cuts[k].image),
                       static_cast<int>(cuts[k].incomplete), static_cast<int>(kPlanOutputCount));
        }
      }
    }
    ReportPrintf("\n");
  }
  if (unread > 0) {
    ReportPrintf("%d %s could not be read\n", static_cast<int>(unread),
                 unread == 1 ? "file" : "files");
  }
}

}  // namespace quorlin
