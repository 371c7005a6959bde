#include "tool/d88info.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d88/d88_image.h"
#include "extract/disk_report.h"
#include "extract/plan.h"
#include "platform/files.h"
#include "report/error_line.h"
#include "report/printers.h"

namespace {

constexpr char kUsageText[] = "usage: d88info [--map | --json] IMAGE.d88";

constexpr char kHelpText[] =
    "Usage: d88info [--map | --json] IMAGE.d88\n"
    "\n"
    "Shows what the D88 file IMAGE.d88 holds, and writes no file: its images\n"
    "(offset, size, media type, name), the sector IDs of every track of the\n"
    "first image with notes on anything odd, and a dry run of what quorlin\n"
    "would find for each of its 24 outputs: for an incomplete one, which\n"
    "sectors it lacks and why.\n"
    "\n"
    "With --map it draws the tracks quorlin reads instead: one row per track,\n"
    "one column per R, each cell naming the output the sector feeds and\n"
    "marking what is missing, short or flagged by the dump.\n"
    "\n"
    "Exit status:\n"
    "  0  quorlin would write every output complete\n"
    "  1  wrong arguments, a file that cannot be opened or read, a file of\n"
    "     which quorlin would write nothing, or a report that cannot be\n"
    "     written\n"
    "  2  some output would be short\n"
    "\n"
    "With --json it writes the whole report as one JSON document (UTF-8), for\n"
    "scripts and catalogues: its \"format\" member says which version.\n"
    "\n"
    "The option may stand before or after the path; a path that starts with\n"
    "'-' is given as ./-NAME.\n"
    "\n"
    "Options:\n"
    "  --map       draw the map of the disk instead of the report\n"
    "  --json      write the report as JSON\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

// Whether standard output was open when d88info started.
bool standardOutputOpen = true;

// Whether the report so far has gone out.
bool ReportWritten() { return standardOutputOpen && FlushStandardOutput(); }

void ReportStandardOutputFailure() {
  ErrorLine()
      .Text("d88info: cannot write standard output: ")
      .Text(std::strerror(standardOutputOpen ? StandardOutputError() : EBADF))
      .Write();
}

// Writes `text` to standard output; returns the exit status.
int PrintAndExit(const char* text) {
  std::fputs(text, stdout);
  if (ReportWritten()) return kInfoComplete;
  ReportStandardOutputFailure();
  return kInfoFailure;
}

// Whether the map may use colour: never with NO_COLOR set; anywhere with
// CLICOLOR_FORCE set (other than to 0); else on a terminal that shows it.
bool MapInColour() {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  // Asked first even when forced: on a Windows console it turns the
  // escape sequences on.
  const bool terminal = quorlin::platform::StandardOutputTakesColour();
  const char* force = std::getenv("CLICOLOR_FORCE");
  if (force != nullptr && *force != '\0' && std::strcmp(force, "0") != 0) return true;
  return terminal;
}

enum class Form { kText, kMap, kJson };

// At namespace scope, so that no guard of the C++ runtime is needed.
quorlin::D88Image infoImage;
DiskReport report;
uint8_t outputArea[kPlanBytes];

}  // namespace

int RunD88Info(int argc, char** argv) {
  ResetStandardOutputError();
  standardOutputOpen = quorlin::platform::PrepareProcess();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return PrintAndExit(kHelpText);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return PrintAndExit("d88info " QUORLIN_VERSION "\n");
  }
  // One path and at most one option, on either side of it; anything else
  // that starts with '-' is an option d88info does not know.
  Form form = Form::kText;
  int options = 0;
  const char* path = nullptr;
  int paths = 0;
  bool unknown = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--map") == 0) {
      form = Form::kMap;
      ++options;
    } else if (std::strcmp(argv[i], "--json") == 0) {
      form = Form::kJson;
      ++options;
    } else if (argv[i][0] == '-') {
      unknown = true;
    } else {
      path = argv[i];
      ++paths;
    }
  }
  if (unknown || paths != 1 || options > 1) {
    ErrorLine().Text(kUsageText).Write();
    return kInfoFailure;
  }
  quorlin::D88Image& image = infoImage;
  if (!image.Open(path)) {
    ErrorLine()
        .Text("d88info: cannot open ")
        .Path(path)
        .Text(" as a D88 file: ")
        .Text(quorlin::platform::ErrorText(image.OpenError()))
        .Write();
    return kInfoFailure;
  }
  // Everything is known before anything is printed.
  BuildDiskReport(image, path, outputArea, &report);
  switch (form) {
    case Form::kText: PrintTextReport(report); break;
    case Form::kMap: PrintMapReport(report, MapInColour()); break;
    case Form::kJson: PrintJsonReport(report); break;
  }

  if (!ReportWritten()) {
    ReportStandardOutputFailure();
    return kInfoFailure;
  }
  // A report made from reads the system failed would pass for the truth.
  if (report.readError != 0) {
    ErrorLine()
        .Text("d88info: ")
        .Path(path)
        .Text(": cannot read the image: ")
        .Text(quorlin::platform::ErrorText(report.readError))
        .Write();
    return kInfoFailure;
  }
  if (report.quorlin.nothing != NothingWritten::kNo) return kInfoFailure;
  return report.quorlin.incomplete == 0 ? kInfoComplete : kInfoIncomplete;
}
