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
#include "report/program_lines.h"
#include "report/quorlin_lines.h"
#include "report/verdict_words.h"
#include "tool/cut.h"
#include "tool/options.h"

namespace quorlin {

namespace {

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
  // Raw storage, so that nothing is cleared at start-up: a dump's salvage
  // writes every member of its slots.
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
  SayCannotWriteStandardOutput("quorlin", wasOpen ? StandardOutputError() : EBADF);
  return false;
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
    if (atHeader) {
      SayUnreadHeader("quorlin", path, failedImage, error > 0 ? error : 0);
    } else {
      SayOtherImageUnread("quorlin", path, failedImage, error > 0 ? error : 0);
    }
  }
  const int32_t better = ImageWithMoreData(counts, verdict.imageCount, verdict.image);
  if (better < 0) return error == 0;
  SayImageWithMoreData(path, better, counts[better]);
  return error == 0;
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
    SayUnreadHeader("quorlin", path, choice->unreadHeader, Run.reader.HeaderError());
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
    SayUnreadHeader("quorlin", path, choice.image, error);
    return kStatusUsage;
  }
  // The wrong file (an archive, a program, a header and nothing more, a
  // disk of filler, another disk) must not replace good outputs.
  if (verdict.nothing != NothingWritten::kNo) {
    SayNothingWritten(path, verdict);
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
    int32_t same = -1;
    const DumpTaken taken = TakeDump(Run.reader, path, ids, count, &same);
    if (taken == DumpTaken::kNotOpened) {
      SayQuorlinCannotOpen(path, Run.reader.OpenError());
      return kStatusUsage;
    }
    if (taken == DumpTaken::kSameFile) {
      ReportSameDump("quorlin", path, paths[same]);
      continue;
    }
    ImageChoice choice;
    if (!ChooseImage(path, image, force, &choice)) return kStatusUsage;
    // A dump without the image asked for ends the run as a single file's.
    if (!choice.selected) return FinishOne(path, choice, outputOpen);
    everyHeaderRead &= choice.unreadHeader < 0;
    DumpStorage& storage = DumpsStorage[count];
    // The plan is laid out once; each later dump is read straight into
    // its own area and slots.
    SalvagedSlot* slots = reinterpret_cast<SalvagedSlot*>(storage.slots);
    if (count == 0) {
      SalvagePlan(Run.reader, storage.area, &Run.salvage);
      if (given > 1) std::memcpy(storage.slots, Run.salvage.slots, sizeof storage.slots);
    } else {
      SalvagePlanAgain(Run.reader, storage.area, &Run.salvage, slots);
    }
    readErrors[count] = Run.salvage.readError;
    dumps[count].slots = slots;
    dumps[count].area = storage.area;
    if (given > 1) {
      // It still counts: two good reads of a healthy disk agree too.
      const int32_t alike = EarlierWithSameSectors(dumps, count);
      if (alike >= 0) SayQuorlinSameSectors(path, paths[alike]);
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
    if (readErrors[k] != 0) SayImageUnread("quorlin", paths[k], readErrors[k]);
  }
  MergedPlan& merged = *::new (static_cast<void*>(MergedStorage)) MergedPlan;
  bool anyReadFailed = !everyHeaderRead;
  for (int32_t k = 0; k < count; ++k) anyReadFailed |= readErrors[k] != 0;
  const RunVerdict verdict =
      MergeAndDecide(dumps, count, firstChoice, anyReadFailed, Run.TransferBuffer, &merged);
  if (verdict.nothing != NothingWritten::kNo) {
    SayNothingWritten(paths[0], verdict);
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
  SayOutputNote(nullptr, summary);
  bool reread[quorlin::D88Image::kTrackCount];
  TracksToReadAgain(merged, reread);
  char again[512];
  ReadAgainText(reread, again, sizeof again);
  if (again[0] != '\0') SayOutputNote(nullptr, again);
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
    const char* text = line.help ? QuorlinHelpText() : "quorlin " QUORLIN_VERSION "\n";
    quorlin::platform::WriteText(stdout, text, std::strlen(text));
    return FinishStandardOutput(outputOpen) ? kStatusComplete : kStatusIncomplete;
  }
  if (line.error == OptionError::kNone && line.merge &&
      (line.pathCount < 2 || line.pathCount > kMaxDumps)) {
    SayQuorlinMergeCount();
    SayQuorlinUsage();
    return kStatusUsage;
  }
  if (line.error != OptionError::kNone || (!line.merge && line.pathCount != 1)) {
    ReportOptionError("quorlin", line);
    SayQuorlinUsage();
    return kStatusUsage;
  }
  if (line.directory != nullptr) {
    const quorlin::platform::Error error = quorlin::platform::SetOutputDirectory(line.directory);
    if (error != 0) {
      SayCannotWriteInto(line.directory, error);
      return kStatusUsage;
    }
  }
  return RunDumps(line.paths, line.pathCount, line.image, line.force, outputOpen);
}

}  // namespace quorlin
