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
#include "report/verdict_words.h"
#include "tool/options.h"

namespace quorlin {

namespace {

constexpr char kUsageText[] = "usage: d88info [--map | --json] IMAGE.d88";

constexpr char kHelpText[] =
    "Usage: d88info [--map | --json] [--image N] IMAGE.d88\n"
    "\n"
    "Shows what the D88 file IMAGE.d88 holds, and writes no file: its images\n"
    "(offset, size, media type, name), the sector IDs of every track of the\n"
    "image used (the first, unless told) with notes on anything odd, and a dry\n"
    "run of what quorlin would find for each of its 24 outputs: for an\n"
    "incomplete one, which sectors it lacks and why; for one whose bytes are\n"
    "all one value, that it is filler. For a file of several images, how many\n"
    "outputs each image holds data for.\n"
    "\n"
    "With --map it draws the tracks quorlin reads instead: one row per track,\n"
    "one column per R, each cell naming the output the sector feeds and\n"
    "marking what is missing, short, flagged by the dump or filler.\n"
    "\n"
    "Exit status:\n"
    "  0  quorlin would write every output complete\n"
    "  1  wrong arguments, a file that cannot be opened, a read of it the\n"
    "     system failed (an image's header or its sectors: each is said), a\n"
    "     file of which quorlin would write nothing, or a report that cannot\n"
    "     be written\n"
    "  2  some output would be short\n"
    "\n"
    "With --json it writes the whole report as one JSON document (UTF-8), for\n"
    "scripts and catalogues: its \"format\" member says which version.\n"
    "\n"
    "Options may stand before or after the path; -- ends them, and a path\n"
    "that starts with '-' may also be given as ./-NAME.\n"
    "\n"
    "Options:\n"
    "  --map       draw the map of the disk instead of the report\n"
    "  --json      write the report as JSON\n"
    "  --image N   report on image N of the file (0 to 63); without it image 0\n"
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

// The run, for the life of the process: the reader, where the outputs'
// sectors land, and the report with the room it is worked out in. At
// namespace scope, so that no guard of the C++ runtime is needed.
// Zero-filled static storage, never filled at start.
uint8_t TransferStorage[kPlanBytes];
DiskReportRoom ReportRoom;

struct D88InfoRun {
  quorlin::D88Image reader;
  uint8_t* TransferBuffer = TransferStorage;
  DiskReport report;
};
D88InfoRun Run;

}  // namespace

int RunD88Info(int argc, char** argv) {
  ResetStandardOutputError();
  standardOutputOpen = quorlin::platform::PrepareProcess();
  OptionRules rules;
  rules.forms = true;
  const CommandLine line = ParseCommandLine(argc, argv, rules);
  // -h, --help and --version stand alone.
  if (line.info != nullptr && argc == 2) {
    return PrintAndExit(line.help ? kHelpText : "d88info " QUORLIN_VERSION "\n");
  }
  // One path and at most one form, on either side of it.
  if (line.info != nullptr || line.error != OptionError::kNone || line.pathCount != 1 ||
      line.formCount > 1) {
    ReportOptionError("d88info", line);
    ErrorLine().Text(kUsageText).Write();
    return kInfoFailure;
  }
  const char* path = line.path;
  quorlin::D88Image& image = Run.reader;
  DiskReport& report = Run.report;
  report.room = &ReportRoom;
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
  BuildDiskReport(image, path, line.image, Run.TransferBuffer, &report);
  switch (line.form) {
    case ReportForm::kText: PrintTextReport(report); break;
    case ReportForm::kMap: PrintMapReport(report, MapInColour()); break;
    case ReportForm::kJson: PrintJsonReport(report); break;
  }

  if (!ReportWritten()) {
    ReportStandardOutputFailure();
    return kInfoFailure;
  }
  // A report made from reads the system failed would pass for the truth:
  // every one is said.
  bool failed = false;
  auto say = [&](const char* what, int32_t error) {
    ErrorLine()
        .Text("d88info: ")
        .Path(path)
        .Text(": ")
        .Text(what)
        .Text(": ")
        .Text(quorlin::platform::ErrorText(error))
        .Write();
    failed = true;
  };
  char what[kVerdictTextSize];
  for (int32_t index = 0; index < report.imageCount; ++index) {
    if (!report.images[index].headerUnread) continue;
    HeaderFailureText(index, what, sizeof what);
    say(what, report.images[index].headerError);
  }
  if (report.unreadHeader >= 0) {
    HeaderFailureText(report.unreadHeader, what, sizeof what);
    say(what, report.headerError);
  }
  if (report.readError != 0) say("cannot read the image", report.readError);
  return failed ? kInfoFailure : report.verdict.d88infoStatus;
}

}  // namespace quorlin
