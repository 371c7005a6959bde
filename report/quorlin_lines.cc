/*
 * Holds the texts that quorlin alone prints: its help, its usage lines and its messages about
 * images, dumps and outputs. Each message function builds one finished line and writes it at once,
 * keeping no state between calls; the decisions behind the messages are the caller's. The progress
 * line goes to standard output through stdio, while the others go through ErrorLine. Paths are
 * passed to Path, which escapes them, and the program's own words to Text.
 */
#include "report/quorlin_lines.h"

#include <cstdio>

#include "report/error_line.h"
#include "report/merge_words.h"
#include "report/verdict_words.h"

namespace quorlin {

namespace {

constexpr char kUsageText[] = "Usage: quorlin [d88file]";
constexpr char kTryHelpText[] = "Try 'quorlin --help' for more information.";
// The limits 2 and 16 also stand in the help text, and the two have to change together.
constexpr char kMergeCountText[] = "quorlin: --merge takes 2 to 16 dumps";

// "ファイルをオープンできません." in Shift_JIS: the file cannot be opened.
constexpr char kOpenFailureText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E";
// The same words in UTF-8, for a terminal that takes UTF-8.
constexpr char kOpenFailureUtf8[] =
    "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA"
    "\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82"
    "\x93\x2E";

// The numbers here are plain text and do not follow the constants of the code: DEMO, VOICE and the
// 22 files MUS00 to MUS21 make the 24 runs. A change to the plan, an option's range or an exit
// status needs a change here too.
constexpr char kHelpText[] =
    "Usage: quorlin [OPTIONS] IMAGE.d88\n"
    "       quorlin [OPTIONS] --merge IMAGE.d88 MORE.d88...\n"
    "\n"
    "Cuts 24 fixed runs of 256-byte sectors out of a disk image in the D88 file\n"
    "IMAGE.d88 (the first, unless told) and writes each run as a raw file into\n"
    "the current directory: DEMO, VOICE and MUS00 to MUS21, with one progress\n"
    "line each. Bytes the image lacks are zero-filled, and each shortfall is\n"
    "reported; so is an output whose bytes are all one value (filler).\n"
    "\n"
    "An existing output is replaced only once the new one is complete, keeps\n"
    "its permissions, and is never replaced by an output of which no byte is\n"
    "in the image, nor by filler when it holds data. A link, a directory, a\n"
    "FIFO or a device under an output's name, a read-only file and the image\n"
    "itself are left as they are. A file with no image or with no byte of any\n"
    "output writes nothing. Nor does an image in which no output holds data,\n"
    "or none of the music blocks on tracks 48 to 52 (MUS00 to MUS19, MUS21)\n"
    "though some were found, none of them flagged: another disk; --force\n"
    "writes these two. Sectors the dump marked as bad are named. When another\n"
    "image of the file holds data for more outputs, the last line says which.\n"
    "\n"
    "Exit status:\n"
    "  0  every output was written complete\n"
    "  1  wrong arguments, or a file that cannot be opened, holds no image (or\n"
    "     not the one asked for), no byte of any output, no output with data\n"
    "     or no music block with data, or the header of the image asked for\n"
    "     (or of one before it) cannot be read; or a directory that cannot be\n"
    "     written into; nothing was written\n"
    "  2  some output is short, could not be read or written, or was left\n"
    "     alone or kept; another read of the file failed; or standard output\n"
    "     could not be written\n"
    "\n"
    "Options (before or after the path; -- ends them):\n"
    "  --image N   cut from image N of the file (0 to 63), as d88info numbers\n"
    "              them; without it image 0\n"
    "  -C DIR      write the outputs into DIR instead of the current directory\n"
    "  -f, --force write the outputs of an image in which no output, or no\n"
    "              music block, holds data; a filler output still never\n"
    "              replaces a file that holds data\n"
    "  --merge     take 2 to 16 dumps of one disk, IMAGE.d88 and more: each\n"
    "              sector from a dump that holds it well, voted where every\n"
    "              copy is flagged; says how each was decided and which tracks\n"
    "              to read again\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "\n"
    "d88info IMAGE.d88 shows what an image holds, and what quorlin would find.\n";

}  // namespace

// The text is static, so the pointer stays valid for the whole run and must not be freed.
const char* QuorlinHelpText() { return kHelpText; }

void SayQuorlinUsage() {
  ErrorLine().Text(kUsageText).Write();
  ErrorLine().Text(kTryHelpText).Write();
}

void SayQuorlinMergeCount() { ErrorLine().Text(kMergeCountText).Write(); }

// Writes two lines: the fixed Japanese sentence, then one in English with the path and the
// system's reason.
void SayQuorlinCannotOpen(const char* path, quorlin::platform::Error error) {
  // Both constants say the same. The Shift_JIS one starts with 0x83, which cannot begin a UTF-8
  // sequence, so a UTF-8 terminal needs the other.
  ErrorLine()
      .Text(quorlin::platform::EnvironmentTakesUtf8() ? kOpenFailureUtf8 : kOpenFailureText)
      .Write();
  ErrorLine()
      .Text("quorlin: cannot open ")
      .Path(path)
      .Text(": ")
      .Text(quorlin::platform::ErrorText(error))
      .Write();
}

void SayCannotWriteInto(const char* directory, quorlin::platform::Error error) {
  ErrorLine()
      .Text("quorlin: cannot write into ")
      .Path(directory)
      .Text(": ")
      .Text(quorlin::platform::ErrorText(error))
      .Write();
}

// The reason is worded from `verdict`, which should be one that stops the run, as the line says
// nothing was cut.
void SayNothingWritten(const char* path, const RunVerdict& verdict) {
  char says[kVerdictTextSize];
  QuorlinNothingText(verdict, says, sizeof says);
  ErrorLine().Text("quorlin: ").Path(path).Text(": ").Text(says).Write();
}

// `image` appears twice, as the finding and as the option to type: image 2 with 20 of 24 outputs
// gives "image 2 holds data for 20 of the 24 outputs (try --image 2)".
void SayImageWithMoreData(const char* path, int32_t image, int32_t count) {
  ErrorLine()
      .Text("quorlin: ")
      .Path(path)
      .Text(": image ")
      .Number(image)
      .Text(" holds data for ")
      .Number(count)
      .Text(" of the ")
      .Number(kPlanOutputCount)
      .Text(" outputs (try --image ")
      .Number(image)
      .Text(")")
      .Write();
}

// Only advises. Equal sectors do not prove that one file is a copy of the other, so the choice is
// left to the user; ReportSameDump has the words for the same file given twice.
void SayQuorlinSameSectors(const char* path, const char* earlier) {
  ErrorLine()
      .Text("quorlin: ")
      .Path(path)
      .Text(": holds the same sectors as ")
      .Path(earlier)
      .Text("; if it is a copy of it, leave it out")
      .Write();
}

// When standard output is a file or a pipe, stdio holds this line back until a flush, so it may
// appear later than error lines written after it.
void SayCutting(const char* name) { std::printf("cutting ... %s\n", name); }

void SayOutputNote(const char* name, const char* text) {
  ErrorLine line;
  line.Text("quorlin: ");
  // A null `name` gives a line about no single output: "quorlin: TEXT" instead of "quorlin: MUS03:
  // TEXT".
  if (name != nullptr) line.Text(name).Text(": ");
  line.Text(text).Write();
}

// No space is put between `sectors` and the label's words, so `sectors` has to end with its own
// separator, as in OutputNoteText. That function names the dump by number, this one by path.
void SayTakenFrom(const char* name, const char* sectors, const char* path) {
  ErrorLine()
      .Text("quorlin: ")
      .Text(name)
      .Text(": ")
      .Text(sectors)
      .Text(MergeLabelWords(MergeLabel::kTakenFrom))
      .Text(" ")
      .Path(path)
      .Write();
}

// The line names the output that was being cut, not the path of the image.
void SayOutputUnread(const char* name, quorlin::platform::Error error) {
  ErrorLine()
      .Text("quorlin: ")
      .Text(name)
      .Text(": cannot read the image: ")
      .Text(quorlin::platform::ErrorText(error))
      .Write();
}

// With no byte found, the new output would be zero fill alone, so it does not replace what is
// there.
void SayKeptNothingFound(const char* name) {
  ErrorLine()
      .Text("quorlin: ")
      .Text(name)
      .Text(": no byte of it is in the image; the existing file is kept")
      .Write();
}

// For a filler output that would replace real data; by the help text, --force does not lift this.
void SayKeptHoldsData(const char* name) {
  ErrorLine()
      .Text("quorlin: ")
      .Text(name)
      .Text(": the existing file holds data; it is kept")
      .Write();
}

// If the existing file cannot be read, there is no telling whether it holds data, so it is treated
// as if it did.
void SayExistingUnread(const char* name, quorlin::platform::Error error) {
  ErrorLine()
      .Text("quorlin: ")
      .Text(name)
      .Text(": cannot read the existing file: ")
      .Text(quorlin::platform::ErrorText(error))
      .Text("; it is kept")
      .Write();
}

// The numbers are bytes: 4096 found of 5120 means the last words stand for 1024 zero bytes. The
// caller has to see that `found` is below `length`; nothing is compared here.
void SayShortfall(const char* name, int32_t found, int32_t length) {
  ErrorLine()
      .Text("quorlin: ")
      .Text(name)
      .Text(": only ")
      .Number(found)
      .Text(" of ")
      .Number(length)
      .Text(" bytes found in the image; the rest is zero-filled")
      .Write();
}

// Gives a static string without the output's name, in a form that fits the `reason` of
// SayCannotWrite: "quorlin: cannot write MUS00: Is a directory".
const char* RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::kImage: return "Is the image being read";
    case Refusal::kDirectory: return "Is a directory";
    case Refusal::kLink: return "Is a symbolic link";
    // Leaves the switch for the general words below, which also serve a value that matches no
    // case.
    case Refusal::kOther: break;
  }
  return "Not a regular file";
}

// `reason` is put into the line through Text, so it should be the program's or the system's own
// words, not text from outside.
void SayCannotWrite(const char* name, const char* reason) {
  ErrorLine().Text("quorlin: cannot write ").Text(name).Text(": ").Text(reason).Write();
}

// For the outputs that follow one whose copy could not be removed, which SayCopyLeft reports.
void SayNotTried(const char* name) {
  SayCannotWrite(name, "not tried, since an unfinished copy of an earlier output is left");
}

// Two failures meet in this line: `error` is why the output was not written, `cleanupError` why
// its copy could not be removed. The copy is named so that the user can find and delete it.
void SayCopyLeft(const char* name, quorlin::platform::Error error, const char* copy,
                 quorlin::platform::Error cleanupError) {
  ErrorLine()
      .Text("quorlin: cannot write ")
      .Text(name)
      .Text(": ")
      .Text(quorlin::platform::ErrorText(error))
      .Text("; its unfinished copy ")
      .Text(copy)
      .Text(" could not be removed: ")
      .Text(quorlin::platform::ErrorText(cleanupError))
      .Write();
}

}  // namespace quorlin
