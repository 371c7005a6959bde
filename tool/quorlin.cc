#include "tool/quorlin.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "extract/merge.h"
#include "extract/plan.h"
#include "extract/verdict.h"
#include "platform/files.h"
#include "report/error_line.h"
#include "report/merge_words.h"
#include "report/verdict_words.h"
#include "tool/cut.h"
#include "tool/options.h"

namespace quorlin {

namespace {

constexpr char kUsageText[] = "Usage: quorlin [d88file]";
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

/// Size of `TransferBuffer`; every output of the plan fits in it at once.
constexpr int32_t kTransferBufferSize = 0x50000;
static_assert(kPlanBytes <= kTransferBufferSize, "the plan does not fit the transfer buffer");

// Zero-filled static storage, never filled at start: where every output's
// sectors land before any is written (only the plan's kPlanBytes of it are
// cleared per run), and the room for the other images' counts.
uint8_t TransferStorage[kTransferBufferSize];
ImageCountStorage CountingStorage;

// What a merge keeps of each dump: the area its outputs were read into and
// its slots; plain bytes, so that the storage costs nothing until used.
struct DumpStorage {
  uint8_t area[kPlanBytes];
  alignas(SalvagedSlot) unsigned char slots[sizeof(SalvagedSlot) * kPlanSlotCount];
};
DumpStorage DumpsStorage[kMaxDumps];
alignas(MergedPlan) unsigned char MergedStorage[sizeof(MergedPlan)];

// The run, for the life of the process: the reader, TransferBuffer, what
// was read of the outputs, and the room for the other images' counts. At
// namespace scope, so that no guard of the C++ runtime is needed.
struct QuorlinRun {
  quorlin::D88Image reader;
  uint8_t* TransferBuffer = TransferStorage;
  PlanSalvage salvage;
  ImageCountStorage* counting = &CountingStorage;
};
QuorlinRun Run;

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

// Says that the system failed the read `what` names, and why.
void ReportFailedRead(const char* path, const char* what, quorlin::platform::Error error) {
  ErrorLine()
      .Text("quorlin: ")
      .Path(path)
      .Text(": ")
      .Text(what)
      .Text(": ")
      .Text(quorlin::platform::ErrorText(error))
      .Write();
}

// Says that the system failed the read of the header of `image`.
void ReportUnreadHeader(const char* path, int32_t image, quorlin::platform::Error error) {
  char what[kVerdictTextSize];
  HeaderFailureText(image, what, sizeof what);
  ReportFailedRead(path, what, error);
}

// Says why quorlin writes nothing from `path`.
void ReportNothingWritten(const char* path, const RunVerdict& verdict) {
  char says[kVerdictTextSize];
  QuorlinNothingText(verdict, says, sizeof says);
  ErrorLine().Text("quorlin: ").Path(path).Text(": ").Text(says).Write();
}

// The last line, when another image of the file holds data for more
// outputs than the one used. Reads every other image into room of its own.
// Returns false when a read failed.
bool PointToImageWithData(const char* path, const RunVerdict& verdict) {
  if (verdict.imageCount < 2 || !SomeOutputLacksData(verdict)) return true;
  int32_t counts[quorlin::D88Image::kMaxImages] = {};
  int32_t failedImage = -1;
  bool atHeader = false;
  const quorlin::platform::Error error =
      CountDataByImage(Run.reader, verdict.image, verdict.completeWithData, Run.counting, counts,
                       &failedImage, &atHeader);
  if (error != 0) {
    // Its count, and so the hint, may be wrong.
    char what[kVerdictTextSize];
    if (atHeader) {
      HeaderFailureText(failedImage, what, sizeof what);
    } else {
      OtherImageFailureText(failedImage, what, sizeof what);
    }
    ReportFailedRead(path, what, error > 0 ? error : 0);
  }
  const int32_t better = ImageWithMoreData(counts, verdict.imageCount, verdict.image);
  if (better < 0) return error == 0;
  ErrorLine()
      .Text("quorlin: ")
      .Path(path)
      .Text(": image ")
      .Number(better)
      .Text(" holds data for ")
      .Number(counts[better])
      .Text(" of the ")
      .Number(kPlanOutputCount)
      .Text(" outputs (try --image ")
      .Number(better)
      .Text(")")
      .Write();
  return error == 0;
}

// Opens `path` in the reader; says why not, as the first lines.
bool OpenImage(const char* path) {
  if (Run.reader.Open(path)) return true;
  ErrorLine()
      .Text(quorlin::platform::EnvironmentTakesUtf8() ? kOpenFailureUtf8 : kOpenFailureText)
      .Write();
  ErrorLine()
      .Text("quorlin: cannot open ")
      .Path(path)
      .Text(": ")
      .Text(quorlin::platform::ErrorText(Run.reader.OpenError()))
      .Write();
  return false;
}

// Puts the outputs back in the current directory when the run ends, for a
// program that runs quorlin again in one process.
struct OutputDirectoryReset {
  ~OutputDirectoryReset() { quorlin::platform::SetOutputDirectory(nullptr); }
};

// Makes image `image` of the file open in the reader current, into
// `choice`. Says, right after the open lines, that the scan could not read
// an image's header: the images after it are unknown. Returns false when
// the run ends there (the image asked for is that one or lies beyond it).
bool ChooseImage(const char* path, int32_t image, bool force, ImageChoice* choice) {
  choice->imageCount = Run.reader.ImageCount();
  choice->image = image;
  choice->force = force;
  choice->unreadHeader = Run.reader.UnreadHeader();
  if (choice->unreadHeader >= 0) {
    ReportUnreadHeader(path, choice->unreadHeader, Run.reader.HeaderError());
    if (choice->image >= choice->unreadHeader) return false;
  }
  Run.reader.ClearReadError();
  choice->selected = Run.reader.Select(image);
  return true;
}

// The rest of a run on one file, once `choice`'s image is read into
// Run.salvage (when it could be made current): the verdict, the outputs
// and the line that points to another image.
int FinishOne(const char* path, const ImageChoice& choice, bool outputOpen) {
  const RunVerdict verdict = DecideRun(choice, choice.selected ? &Run.salvage : nullptr);
  if (verdict.nothing == NothingWritten::kUnreadHeader) {
    // Read in full by the scan, it cannot be read again.
    const quorlin::platform::Error error = Run.reader.ReadError();
    ReportUnreadHeader(path, choice.image, error);
    return kStatusUsage;
  }
  // The wrong file (an archive, a program, a header and nothing more, a
  // disk of filler, another disk) must not replace good outputs.
  if (verdict.nothing != NothingWritten::kNo) {
    ReportNothingWritten(path, verdict);
    // A failed read there is still said; nothing was written all the same.
    if (choice.selected) PointToImageWithData(path, verdict);
    return verdict.quorlinStatus;
  }

  BeginCuts();
  bool everyCutWritten = true;
  for (const SalvagedOutput& output : Run.salvage.outputs) {
    everyCutWritten &= CutFile(Run.salvage, output, FilesRead{&Run.reader.Identity(), 1});
  }
  const bool outputWritten = FinishStandardOutput(outputOpen);
  const bool everyImageRead = PointToImageWithData(path, verdict);
  // What the directory did raises the status the image gives.
  return everyCutWritten && outputWritten && everyImageRead ? verdict.quorlinStatus
                                                            : kStatusIncomplete;
}

// A run on the dumps `paths` (one file, or 2 to 16 of one disk): image
// `image` of each, read once; one file's is cut as it is, several merged
// sector by sector into one set of outputs.
int RunDumps(const char* const* givenPaths, int32_t given, int32_t image, bool force,
             bool outputOpen) {
  const char* paths[kMaxDumps];
  quorlin::FileId ids[kMaxDumps];
  quorlin::platform::Error readErrors[kMaxDumps] = {};
  DumpRead dumps[kMaxDumps];
  int32_t count = 0;
  ImageChoice firstChoice;
  bool everyHeaderRead = true;
  for (int32_t k = 0; k < given; ++k) {
    const char* path = givenPaths[k];
    // A file named again is not opened again: the reader keeps the dump
    // before it, for the run of one file when no other is given.
    int32_t same = count > 0 ? EarlierDumpNamed(ids, count, path) : -1;
    if (same < 0) {
      if (!OpenImage(path)) return kStatusUsage;
      same = EarlierDump(ids, count, Run.reader.Identity());
    }
    if (same >= 0) {
      ReportSameDump("quorlin", path, paths[same]);
      continue;
    }
    ImageChoice choice;
    if (!ChooseImage(path, image, force, &choice)) return kStatusUsage;
    // A dump without the image asked for ends the run as a single file's.
    if (!choice.selected) return FinishOne(path, choice, outputOpen);
    everyHeaderRead &= choice.unreadHeader < 0;
    DumpStorage& storage = DumpsStorage[count];
    SalvagePlan(Run.reader, storage.area, &Run.salvage);
    readErrors[count] = Run.salvage.readError;
    dumps[count].slots = reinterpret_cast<const SalvagedSlot*>(storage.slots);
    dumps[count].area = storage.area;
    if (given > 1) {
      std::memcpy(storage.slots, Run.salvage.slots, sizeof storage.slots);
      // It still counts: two good reads of a healthy disk agree too.
      const int32_t alike = EarlierWithSameSectors(dumps, count);
      if (alike >= 0) ReportSameSectors(path, paths[alike]);
    }
    if (count == 0) firstChoice = choice;
    paths[count] = path;
    ids[count] = Run.reader.Identity();
    ++count;
  }
  // One file under every name: its run, from what was read of it (the
  // reader holds it still, under its last name).
  if (count == 1) return FinishOne(paths[0], firstChoice, outputOpen);

  // A failed read in one dump costs only that dump's copies.
  for (int32_t k = 0; k < count; ++k) {
    if (readErrors[k] != 0) ReportFailedRead(paths[k], "cannot read the image", readErrors[k]);
  }
  MergedPlan& merged = *::new (static_cast<void*>(MergedStorage)) MergedPlan;
  MergeDumps(dumps, count, Run.TransferBuffer, &merged);
  bool anyReadFailed = !everyHeaderRead;
  for (int32_t k = 0; k < count; ++k) anyReadFailed |= readErrors[k] != 0;
  ImageChoice choice = firstChoice;
  choice.unreadHeader = -1;  // said, and counted as a failed read
  choice.mergeLacksSectors = MergeLacksSectors(merged);
  choice.mergeReadFailed = anyReadFailed;
  const RunVerdict verdict = DecideRun(choice, &merged.salvage);
  if (verdict.nothing != NothingWritten::kNo) {
    ReportNothingWritten(paths[0], verdict);
    return verdict.quorlinStatus;
  }

  BeginCuts();
  const MergeView view{&merged, paths};
  bool everyCutWritten = true;
  for (const SalvagedOutput& output : merged.salvage.outputs) {
    everyCutWritten &= CutFile(merged.salvage, output, FilesRead{ids, count}, &view);
  }
  int32_t counts[kMergeLabelCount];
  CountLabels(merged, counts);
  char summary[512];
  MergeSummaryText(counts, count, summary, sizeof summary);
  ErrorLine().Text("quorlin: ").Text(summary).Write();
  bool reread[quorlin::D88Image::kTrackCount];
  TracksToReadAgain(merged, reread);
  char again[512];
  ReadAgainText(reread, again, sizeof again);
  if (again[0] != '\0') ErrorLine().Text("quorlin: ").Text(again).Write();
  const bool outputWritten = FinishStandardOutput(outputOpen);
  // What the directory did raises the status the dumps give.
  return everyCutWritten && outputWritten ? verdict.quorlinStatus : kStatusIncomplete;
}

}  // namespace

int RunQuorlin(int argc, char** argv) {
  ResetStandardOutputError();
  const bool outputOpen = quorlin::platform::PrepareProcess();
  // A reader of the progress lines that goes away must not end the run
  // before every output is written.
  quorlin::platform::IgnoreBrokenPipe();
  const OutputDirectoryReset reset;
  OptionRules rules;
  rules.directory = true;
  rules.merge = true;
  rules.force = true;
  const CommandLine line = ParseCommandLine(argc, argv, rules);
  if (line.info != nullptr) {
    std::fputs(line.help ? kHelpText : "quorlin " QUORLIN_VERSION "\n", stdout);
    return FinishStandardOutput(outputOpen) ? kStatusComplete : kStatusIncomplete;
  }
  if (line.error == OptionError::kNone && line.merge &&
      (line.pathCount < 2 || line.pathCount > kMaxDumps)) {
    ErrorLine().Text(kMergeCountText).Write();
    ErrorLine().Text(kUsageText).Write();
    return kStatusUsage;
  }
  if (line.error != OptionError::kNone || (!line.merge && line.pathCount != 1)) {
    ReportOptionError("quorlin", line);
    ErrorLine().Text(kUsageText).Write();
    return kStatusUsage;
  }
  if (line.directory != nullptr) {
    const quorlin::platform::Error error = quorlin::platform::SetOutputDirectory(line.directory);
    if (error != 0) {
      ErrorLine()
          .Text("quorlin: cannot write into ")
          .Path(line.directory)
          .Text(": ")
          .Text(quorlin::platform::ErrorText(error))
          .Write();
      return kStatusUsage;
    }
  }
  return RunDumps(line.paths, line.pathCount, line.image, line.force, outputOpen);
}

}  // namespace quorlin
