#include "tool/quorlin.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "extract/plan.h"
#include "platform/files.h"
#include "report/error_line.h"
#include "tool/cut.h"

namespace {

constexpr char kUsageText[] = "Usage: quorlin [d88file]";

// "ファイルをオープンできません." in Shift_JIS: the file cannot be opened.
constexpr char kOpenFailureText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E";

constexpr char kHelpText[] =
    "Usage: quorlin IMAGE.d88\n"
    "\n"
    "Cuts 24 fixed runs of 256-byte sectors out of the first disk image in the\n"
    "D88 file IMAGE.d88 and writes each run as a raw file into the current\n"
    "directory: DEMO, VOICE and MUS00 to MUS21, with one progress line each.\n"
    "Bytes the image lacks are zero-filled, and each shortfall is reported.\n"
    "\n"
    "An existing output is replaced only once the new one is complete, keeps\n"
    "its permissions, and is never replaced by an output of which no byte is\n"
    "in the image. A link, a directory, a FIFO or a device under an output's\n"
    "name, a read-only file and the image itself are left as they are. A file\n"
    "with no image, or with no byte of any output, writes nothing. Sectors the\n"
    "dump marked as bad are named.\n"
    "\n"
    "Exit status:\n"
    "  0  every output was written complete\n"
    "  1  wrong arguments, or a file that cannot be opened, holds no image or\n"
    "     no byte of any output, or whose header cannot be read; nothing was\n"
    "     written\n"
    "  2  some output is short, could not be read or written, or was left\n"
    "     alone; or standard output could not be written\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "\n"
    "d88info IMAGE.d88 shows what an image holds, and what quorlin would find.\n";

// Every output, read before any is written.
PlanSalvage Salvage;

// Flushes the progress lines; reports and returns false when standard output
// was closed or could not take them.
bool FinishStandardOutput(bool wasOpen) {
  if (wasOpen && FlushStandardOutput()) return true;
  ErrorLine()
      .Text("quorlin: cannot write standard output: ")
      .Text(std::strerror(wasOpen ? StandardOutputError() : EBADF))
      .Write();
  return false;
}

// Says that `path` holds nothing to cut, and why.
int ReportNoImage(const char* path) {
  const quorlin::platform::Error error = Reader.ReadError();
  ErrorLine line;
  line.Text("quorlin: ").Path(path);
  if (error != 0) {
    line.Text(": cannot read the image: ").Text(quorlin::platform::ErrorText(error));
  } else {
    line.Text(": no disk image in the file");
  }
  line.Write();
  return kStatusUsage;
}

}  // namespace

int RunQuorlin(int argc, char** argv) {
  ResetStandardOutputError();
  const bool outputOpen = quorlin::platform::PrepareProcess();
  // A reader of the progress lines that goes away must not end the run
  // before every output is written.
  quorlin::platform::IgnoreBrokenPipe();
  if (argc != 2) {
    ErrorLine().Text(kUsageText).Write();
    return kStatusUsage;
  }
  const char* path = argv[1];
  if (std::strcmp(path, "--help") == 0 || std::strcmp(path, "-h") == 0) {
    std::fputs(kHelpText, stdout);
    return FinishStandardOutput(outputOpen) ? kStatusComplete : kStatusIncomplete;
  }
  if (std::strcmp(path, "--version") == 0) {
    std::fputs("quorlin " QUORLIN_VERSION "\n", stdout);
    return FinishStandardOutput(outputOpen) ? kStatusComplete : kStatusIncomplete;
  }
  if (!Reader.Open(path)) {
    ErrorLine().Text(kOpenFailureText).Write();
    ErrorLine()
        .Text("quorlin: cannot open ")
        .Path(path)
        .Text(": ")
        .Text(quorlin::platform::ErrorText(Reader.OpenError()))
        .Write();
    return kStatusUsage;
  }
  // Cutting a file with no image would only replace good outputs with zeros.
  if (!Reader.Select(kPlanImage)) return ReportNoImage(path);
  SalvagePlan(Reader, TransferBuffer, &Salvage);
  // The wrong file (an archive, a program, a header and nothing more) must
  // not replace good outputs with zeros.
  if (Salvage.NothingFound() && Salvage.readError == 0) {
    ErrorLine()
        .Text("quorlin: ")
        .Path(path)
        .Text(": no byte of the 24 outputs is in the image; nothing written")
        .Write();
    return kStatusUsage;
  }

  bool complete = true;
  for (const SalvagedOutput& output : Salvage.outputs) complete &= CutFile(Salvage, output);
  complete &= FinishStandardOutput(outputOpen);
  return complete ? kStatusComplete : kStatusIncomplete;
}
