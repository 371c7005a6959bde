/*
 * Holds the fixed usage and help texts of the command and writes its messages to standard error.
 * Each Say function builds its line in a temporary ErrorLine through chained calls and has to end
 * the chain with Write, which adds the newline, flushes standard output first and then sends the
 * line. Fixed words go through Text, while a path goes through Path, which escapes control
 * characters. The help is only returned, so the caller chooses the stream it goes to.
 */
#include "report/d88info_lines.h"

#include <cerrno>
#include <cstring>

#include "report/error_line.h"
#include "report/verdict_words.h"

namespace quorlin {

namespace {

constexpr char kUsageText[] = "usage: d88info [--map | --json] [--image N] [--merge] IMAGE.d88 ...";
// The seven leading spaces stand under "usage: ", so that both forms of the command line up when
// SayD88InfoUsage writes them one after the other.
constexpr char kScanUsageText[] = "       d88info [--json] [-j N] --scan PATH...";
constexpr char kTryHelpText[] = "Try 'd88info --help' for more information.";
// The limits are spelled out here and again in kHelpText, so a change to them has to reach both
// texts.
constexpr char kMergeCountText[] = "d88info: --merge takes 2 to 16 dumps";

// The pieces join into one string, so each row needs its own \n; a row without it would run into
// the next.
constexpr char kHelpText[] =
    "Usage: d88info [--map | --json] [--image N] IMAGE.d88\n"
    "       d88info [--map | --json] [--image N] --merge IMAGE.d88 MORE.d88...\n"
    "       d88info [--json] [-j N] --scan PATH...\n"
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
    "  --merge     report on 2 to 16 dumps of one disk merged as quorlin --merge\n"
    "              merges them: how each sector was decided and from which dump,\n"
    "              then each dump's images and tracks\n"
    "  --scan      for each file named and each dump in the folders named (a\n"
    "              .d88, .d77, .d68, .d98, .88d, .d8u or .1dd file, in any case),\n"
    "              one line per image: what it holds and whether quorlin would\n"
    "              cut it; then which images it would cut. With --json, one\n"
    "              JSON object per file. Exit status 0 when one would be cut\n"
    "              complete, 2 when only damaged ones would, 1 when none would\n"
    "  -j N        with --scan, how many files to read at once (1 to 256)\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

}  // namespace

const char* D88InfoHelpText() { return kHelpText; }

void SayD88InfoUsage() {
  // Write ends exactly one line, hence a separate ErrorLine for each of the three.
  ErrorLine().Text(kUsageText).Write();
  ErrorLine().Text(kScanUsageText).Write();
  ErrorLine().Text(kTryHelpText).Write();
}

void SayD88InfoMergeCount() { ErrorLine().Text(kMergeCountText).Write(); }

void SayD88InfoCannotOpen(const char* path, quorlin::platform::Error error) {
  ErrorLine()
      .Text("d88info: cannot open ")
      .Path(path)
      .Text(" as a D88 file: ")
      .Text(quorlin::platform::ErrorText(error))
      .Write();
}

void SayNoRoomFor(const char* path) {
  // The reason is the C library's text for ENOMEM itself, so it does not depend on what errno
  // holds by now.
  ErrorLine().Text("d88info: ").Path(path).Text(": ").Text(std::strerror(ENOMEM)).Write();
}

void SayD88InfoNothingWritten(const char* path, const RunVerdict& verdict) {
  // Says what `verdict` gives as the reason for writing nothing; the caller must have established
  // that it is such a verdict, since `verdict.nothing` is not tested here.
  char says[kVerdictTextSize];
  QuorlinNothingText(verdict, says, sizeof says);
  ErrorLine().Text("d88info: ").Path(path).Text(": ").Text(says).Write();
}

}  // namespace quorlin
