#include "extract/verdict.h"

namespace quorlin {

namespace {

// What the music blocks of an image hold, as far as they tell whether it
// is the disk the plan is for.
struct MusicBlocks {
  bool anyFound = false;    // some byte of them came from the image
  bool anyData = false;     // one of them holds data
  bool anyFlagged = false;  // the dump flagged a sector found of them

  void Add(const PlanSalvage& salvage, const SalvagedOutput& output) {
    anyFound |= output.found > 0;
    anyData |= output.holdsData;
    const SalvagedSlot* slots = salvage.SlotsOf(output);
    for (int32_t i = 0; i < output.slotCount; ++i) {
      anyFlagged |= slots[i].found && slots[i].flags != 0;
    }
  }
  // Filler where the music should be, read cleanly: not a failed read of
  // the right disk, but another disk (whose system area may hold data).
  bool LookLikeAnotherDisk() const { return anyFound && !anyData && !anyFlagged; }
};

}  // namespace

bool ForceWrites(NothingWritten reason) {
  return reason == NothingWritten::kOnlyFiller || reason == NothingWritten::kLooksLikeAnotherDisk;
}

RunVerdict DecideRun(const ImageChoice& choice, const PlanSalvage* salvage) {
  RunVerdict verdict;
  verdict.image = choice.image;
  verdict.imageCount = choice.imageCount;
  verdict.unreadHeader = choice.unreadHeader;
  if (choice.unreadHeader >= 0 && choice.image >= choice.unreadHeader) {
    // The scan ended at a header it could not read: the image asked for is
    // that one, or may lie beyond it.
    verdict.nothing = NothingWritten::kUnreadHeader;
  } else if (choice.imageCount == 0) {
    verdict.nothing = NothingWritten::kNoImage;
  } else if (choice.image < 0 || choice.image >= choice.imageCount) {
    verdict.nothing = NothingWritten::kNoSuchImage;
  } else if (!choice.selected || salvage == nullptr) {
    // Its header, read in full by the scan, could not be read again.
    verdict.nothing = NothingWritten::kUnreadHeader;
    verdict.unreadHeader = choice.image;
  }
  if (verdict.nothing != NothingWritten::kNo) {
    verdict.quorlinStatus = kStatusUsage;
    verdict.d88infoStatus = kInfoFailure;
    return verdict;
  }

  bool anyFound = false;
  MusicBlocks music;
  for (const SalvagedOutput& output : salvage->outputs) {
    anyFound |= output.found > 0;
    verdict.incomplete += output.Complete() ? 0 : 1;
    verdict.fillerOnly += output.filler ? 1 : 0;
    verdict.holdingData += output.holdsData ? 1 : 0;
    verdict.completeWithData += output.holdsData && output.Complete() ? 1 : 0;
    if (OnMusicTracks(*output.cut)) music.Add(*salvage, output);
  }
  verdict.readError = salvage->readError;
  // A failed read may have hidden the data: the run then goes as a read
  // failure, whatever was found.
  if (verdict.readError == 0 && !anyFound) {
    verdict.nothing = NothingWritten::kNoByteFound;
  } else if (verdict.readError == 0 && verdict.holdingData == 0) {
    verdict.nothing = NothingWritten::kOnlyFiller;
  } else if (verdict.readError == 0 && music.LookLikeAnotherDisk()) {
    verdict.nothing = NothingWritten::kLooksLikeAnotherDisk;
  }
  if (choice.force && ForceWrites(verdict.nothing)) {
    verdict.forcedPast = verdict.nothing;
    verdict.nothing = NothingWritten::kNo;
  }
  if (verdict.nothing != NothingWritten::kNo) {
    verdict.quorlinStatus = kStatusUsage;
    verdict.d88infoStatus = kInfoFailure;
  } else {
    const bool failed =
        verdict.readError != 0 || verdict.unreadHeader >= 0 || choice.mergeReadFailed;
    const bool short_ = verdict.incomplete > 0 || choice.mergeLacksSectors;
    verdict.quorlinStatus = failed || short_ ? kStatusIncomplete : kStatusComplete;
    // A report made from reads the system failed would pass for the truth.
    verdict.d88infoStatus = failed ? kInfoFailure : short_ ? kInfoIncomplete : kInfoComplete;
  }
  return verdict;
}

int StatusAfterRun(Program program, int decided, const AfterRun& after) {
  const bool whole =
      after.everyOutputWritten && after.standardOutputWritten && after.everyReadSucceeded;
  if (whole) return decided;
  // What the directory or standard output did raises the status the image
  // gives; d88info's report that did not arrive, or rests on a failed
  // read, is a failure.
  if (program == Program::kQuorlin) return kStatusIncomplete;
  return kInfoFailure;
}

int DecideScan(int32_t imagesCut, bool anyCutComplete) {
  return anyCutComplete ? kInfoComplete : imagesCut == 0 ? kInfoFailure : kInfoIncomplete;
}

bool ShowsOutputs(const RunVerdict& verdict) {
  return verdict.nothing == NothingWritten::kNo || ForceWrites(verdict.nothing);
}

bool SomeOutputLacksData(const RunVerdict& verdict) {
  return verdict.completeWithData < kPlanOutputCount;
}

int32_t CountCompleteWithData(const PlanSalvage& salvage) {
  int32_t count = 0;
  for (const SalvagedOutput& output : salvage.outputs) {
    count += output.holdsData && output.Complete() ? 1 : 0;
  }
  return count;
}

quorlin::SystemError CountDataByImage(quorlin::D88Image& image, int32_t used, int32_t usedCount,
                                      ImageCountStorage* storage, int32_t* counts,
                                      int32_t* failedImage, bool* atHeader) {
  const bool others = image.ImageCount() > (used >= 0 && used < image.ImageCount() ? 1 : 0);
  ImageCountRoom* room = others ? storage->Make() : nullptr;
  quorlin::SystemError first = 0;
  *failedImage = -1;
  *atHeader = false;
  bool prepared[quorlin::D88Image::kMaxImages] = {};
  int32_t walkCount = 0;
  for (int32_t index = 0; index < image.ImageCount(); ++index) {
    counts[index] = index == used ? usedCount : 0;
    if (index == used) continue;
    image.ClearReadError();
    if (!image.Select(index)) {
      // Read in full by the scan: a header that comes short now failed too.
      if (first == 0) {
        first = image.ReadError() != 0 ? image.ReadError() : -1;
        *failedImage = index;
        *atHeader = true;
      }
      continue;
    }
    PlanSalvage& salvage = room->salvages[index];
    PrepareSalvage(image, room->transferBuffers[index], &salvage);
    for (int32_t w = 0; w < salvage.walkCount; ++w) room->walks[walkCount++] = salvage.walks[w];
    prepared[index] = true;
  }
  // Every image's walks in one pass over the file.
  if (room != nullptr) image.Sweep(room->walks, walkCount);
  for (int32_t index = 0; index < image.ImageCount(); ++index) {
    if (!prepared[index]) continue;
    PlanSalvage& salvage = room->salvages[index];
    FinishSalvage(&salvage);
    counts[index] = CountCompleteWithData(salvage);
    if (salvage.readError != 0 && first == 0) {
      first = salvage.readError;
      *failedImage = index;
    }
  }
  image.Select(-1);
  image.ClearReadError();
  return first;
}

void CountImages(quorlin::D88Image& image, int32_t used, int32_t usedCount, ImageCountStorage* room,
                 ImageCounts* counts) {
  counts->error = CountDataByImage(image, used, usedCount, room, counts->counts,
                                   &counts->failedImage, &counts->atHeader);
}

int32_t ImageWithMoreData(const int32_t* counts, int32_t imageCount, int32_t used) {
  int32_t best = -1;
  for (int32_t index = 0; index < imageCount; ++index) {
    if (index == used) continue;
    if (best < 0 || counts[index] > counts[best]) best = index;
  }
  const int32_t usedCount = used >= 0 && used < imageCount ? counts[used] : 0;
  return best >= 0 && counts[best] > usedCount ? best : -1;
}

}  // namespace quorlin
