#include "tool/quorlin.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "extract/merge.h"
#include "extract/plan.h"
#include "extract/run.h"
#include "extract/verdict.h"
#include "platform/files.h"
#include "report/error_line.h"
#include "report/merge_words.h"
#include "report/program_lines.h"
#include "report/quorlin_lines.h"
#include "report/verdict_words.h"
#include "tool/cut.h"
#include "tool/leftovers.h"
#include "tool/options.h"

namespace quorlin {

namespace {

/// Size of `TransferBuffer`; every output of the plan fits in it at once.
constexpr int32_t kTransferBufferSize = 0x50000;
static_assert(kPlanBytes <= kTransferBufferSize, "the plan does not fit the transfer buffer");

// Zero-filled static storage, never filled at start: where the merged
// outputs' sectors land (only the plan's kPlanBytes of it are cleared per
// run), each dump's outputs, and the room for the other images' counts.
uint8_t TransferStorage[kTransferBufferSize];
ImageCountStorage CountingStorage;
RunRoom::DumpArea DumpsStorage[kMaxDumps];
alignas(MergedPlan) unsigned char MergedStorage[sizeof(MergedPlan)];

// The run, for the life of the process: the reader and what was read of
// the outputs. At namespace scope, so that no guard of the C++ runtime is
// needed.
RunRoom Room;
RunResult Result;
uint8_t* TransferBuffer = TransferStorage;

// Flushes the progress lines; reports and returns false when standard output
// was closed or could not take them.
bool FinishStandardOutput(bool wasOpen) {
  if (wasOpen && FlushStandardOutput()) return true;
  SayCannotWriteStandardOutput("quorlin", wasOpen ? StandardOutputError() : EBADF);
  return false;
}

// The last line, when another image of the file holds data for more
// outputs than the one used; first what kept its count from being sure.
// Returns false when a read failed.
bool PointToImageWithData(const char* path, const RunResult& result) {
  if (!result.countedImages) return true;
  const ImageCounts& counts = result.imageCounts;
  const quorlin::platform::Error error = counts.error;
  if (error != 0) {
    // Its count, and so the hint, may be wrong.
    if (counts.atHeader) {
      SayUnreadHeader("quorlin", path, counts.failedImage, error > 0 ? error : 0);
    } else {
      SayOtherImageUnread("quorlin", path, counts.failedImage, error > 0 ? error : 0);
    }
  }
  const int32_t better = result.imageWithMoreData;
  if (better >= 0) SayImageWithMoreData(path, better, counts.counts[better]);
  return error == 0;
}

// Puts the outputs back in the current directory when the run ends, for a
// program that runs quorlin again in one process.
struct OutputDirectoryReset {
  ~OutputDirectoryReset() { quorlin::platform::SetOutputDirectory(nullptr); }
};

// The lines the run's open of each name gives, in order; false where the
// run ended there with nothing more to say.
bool SayOpenLines(const RunResult& result) {
  for (int32_t k = 0; k < result.givenCount; ++k) {
    const GivenDump& given = result.given[k];
    switch (given.taken) {
      case DumpTaken::kNotOpened: SayQuorlinCannotOpen(given.path, given.openError); return false;
      case DumpTaken::kSameFile:
        ReportSameDump("quorlin", given.path, result.given[given.earlier].path);
        continue;
      case DumpTaken::kOpened: break;
    }
    if (given.decoded != nullptr) SayDecodeNotes("quorlin", given.path, *given.decoded);
    // The scan could not read an image's header: the images after it are
    // unknown.
    if (given.unreadHeader >= 0) {
      SayUnreadHeader("quorlin", given.path, given.unreadHeader, given.headerError);
    }
    if (k + 1 == result.givenCount && result.stop == RunStop::kHeaderUnread) return false;
    if (given.sameSectorsAs >= 0)
      SayQuorlinSameSectors(given.path, result.given[given.sameSectorsAs].path);
  }
  return true;
}

// Cuts each output the run decided on; whether every one was written.
bool CutOutputs(const RunResult& result) {
  const char* paths[kMaxDumps];
  for (int32_t k = 0; k < result.dumpCount; ++k) paths[k] = result.DumpPath(k);
  const MergeView view{result.merged, paths};
  BeginCuts();
  bool everyCutWritten = true;
  for (const SalvagedOutput& output : result.outputs->outputs) {
    everyCutWritten &= CutFile(*result.outputs, output, FilesRead{result.ids, result.dumpCount},
                               result.merged != nullptr ? &view : nullptr);
  }
  return everyCutWritten;
}

// After a disk refused as holding no data or as another disk, the line
// that says where to look: the d88info of the same run.
void SayWhereToLook(const RunResult& result, const char* const* paths, int32_t given,
                    int32_t image) {
  const NothingWritten nothing = result.verdict.nothing;
  if (nothing != NothingWritten::kOnlyFiller && nothing != NothingWritten::kLooksLikeAnotherDisk) {
    return;
  }
  SayLookWithD88Info(result.DumpPath(0), paths, given, image);
}

// A run on the dumps `paths` (one file, or 2 to 16 of one disk): image
// `image` of each, read once; one file's is cut as it is, several merged
// sector by sector into one set of outputs.
int RunDumps(const char* const* paths, int32_t given, int32_t image, bool force, bool outputOpen) {
  RunRequest request;
  request.paths = paths;
  request.dumpCount = given;
  request.image = image;
  request.force = force;
  request.keeps = RunKeeps::kBytes;
  Room.dumpAreas = DumpsStorage;
  Room.mergedStorage = MergedStorage;
  Room.mergedArea = TransferBuffer;
  Room.counting = &CountingStorage;
  RunPlan(request, &Room, &Result);
  const RunResult& result = Result;
  if (!SayOpenLines(result)) return kStatusUsage;
  SayLeftovers();
  const RunVerdict& verdict = result.verdict;
  if (result.stop == RunStop::kNoImage) {
    // A dump without the image asked for ends the run as a single file's.
    const GivenDump& dump = result.given[result.givenCount - 1];
    if (verdict.nothing == NothingWritten::kUnreadHeader) {
      // Read in full by the scan, it cannot be read again.
      SayUnreadHeader("quorlin", dump.path, result.choice.image, dump.selectError);
      return kStatusUsage;
    }
    SayNothingWritten(dump.path, verdict);
    return verdict.quorlinStatus;
  }

  if (result.merged == nullptr) {
    const char* path = result.DumpPath(0);
    // The wrong file (an archive, a program, a header and nothing more, a
    // disk of filler, another disk) must not replace good outputs.
    if (result.outputs == nullptr) {
      SayNothingWritten(path, verdict);
      // A failed read there is still said; nothing was written all the same.
      PointToImageWithData(path, result);
      if (result.imageWithMoreData < 0) SayWhereToLook(result, paths, given, image);
      return verdict.quorlinStatus;
    }
    AfterRun after;
    after.everyOutputWritten = CutOutputs(result);
    after.standardOutputWritten = FinishStandardOutput(outputOpen);
    after.everyReadSucceeded = PointToImageWithData(path, result);
    return StatusAfterRun(Program::kQuorlin, verdict.quorlinStatus, after);
  }

  // A failed read in one dump costs only that dump's copies.
  for (int32_t k = 0; k < result.dumpCount; ++k) {
    const GivenDump& dump = result.given[result.dumpGiven[k]];
    if (dump.readError != 0) SayImageUnread("quorlin", dump.path, dump.readError);
  }
  if (result.outputs == nullptr) {
    SayNothingWritten(result.DumpPath(0), verdict);
    SayWhereToLook(result, paths, given, image);
    return verdict.quorlinStatus;
  }
  AfterRun after;
  after.everyOutputWritten = CutOutputs(result);
  int32_t counts[kMergeLabelCount];
  CountLabels(*result.merged, counts);
  char summary[kMergeSummaryRoom];
  MergeSummaryText(counts, result.dumpCount, summary, sizeof summary);
  SayOutputNote(nullptr, summary);
  bool reread[quorlin::D88Image::kTrackCount];
  TracksToReadAgain(*result.merged, reread);
  char again[kReadAgainRoom];
  ReadAgainText(reread, again, sizeof again);
  if (again[0] != '\0') SayOutputNote(nullptr, again);
  after.standardOutputWritten = FinishStandardOutput(outputOpen);
  return StatusAfterRun(Program::kQuorlin, verdict.quorlinStatus, after);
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
    AfterRun after;
    after.standardOutputWritten = FinishStandardOutput(outputOpen);
    return StatusAfterRun(Program::kQuorlin, kStatusComplete, after);
  }
  if (line.error == OptionError::kNone && line.merge &&
      (line.pathCount < 2 || line.pathCount > kMaxDumps)) {
    SayQuorlinMergeCount();
    SayQuorlinUsage();
    return kStatusUsage;
  }
  if (line.error != OptionError::kNone || (!line.merge && line.pathCount != 1)) {
    if (line.error == OptionError::kNone && line.pathCount > 1) SayQuorlinSeveralFiles();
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
