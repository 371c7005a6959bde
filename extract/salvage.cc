#include "extract/salvage.h"

#include <cstring>

#include "d88/sector_marks.h"

namespace quorlin {

namespace {

// The facts of `record` on media that is double density or not: the one
// place the marks are read.
inline RecordFacts FactsOn(const quorlin::SectorRecordHeader& record, bool doubleDensityMedia) {
  RecordFacts facts;
  facts.singleDensity = record.Density() == quorlin::d88::kSingleDensity;
  facts.deleted = record.DeletedMark() == quorlin::d88::kDeletedData;
  facts.flags =
      static_cast<uint8_t>((record.Status() != quorlin::d88::kStatusOk ? kFlagStatus : 0) |
                           (facts.deleted ? kFlagDeleted : 0) |
                           (facts.singleDensity && doubleDensityMedia ? kFlagSingleDensity : 0));
  return facts;
}

}  // namespace

uint8_t FlagsOf(const quorlin::SectorRecordHeader& record, int32_t mediaType) {
  return FactsOf(record, mediaType).flags;
}

RecordFacts FactsOf(const quorlin::SectorRecordHeader& record, int32_t mediaType) {
  return FactsOn(record, quorlin::d88::IsDoubleDensityMedia(mediaType));
}

namespace {

// Why a slot that was read got less than its size.
inline SlotProblem ProblemOf(const SalvagedSlot& slot, quorlin::SectorLookupResult lookup,
                             bool readFailed) {
  if (slot.delivered >= slot.size) return SlotProblem::kNone;
  if (readFailed) return SlotProblem::kUnreadable;
  switch (lookup) {
    case quorlin::SectorLookupResult::kFound: break;
    case quorlin::SectorLookupResult::kTrackAbsent: return SlotProblem::kTrackAbsent;
    case quorlin::SectorLookupResult::kTrackPastEnd: return SlotProblem::kTrackPastEnd;
    case quorlin::SectorLookupResult::kNotOnTrack: return SlotProblem::kIdNotOnTrack;
    case quorlin::SectorLookupResult::kEndedByTheFile: return SlotProblem::kCutOff;
    case quorlin::SectorLookupResult::kReadFailed: return SlotProblem::kUnreadable;
  }
  return slot.record.DataSize() < slot.size ? SlotProblem::kShortData : SlotProblem::kCutOff;
}

// Lays out every output's slots: which sector each is cut from, and where
// in its output it lies.
void PlanSlots(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage) {
  LayOutOutputs(area, salvage);
  for (const SalvagedOutput& output : salvage->outputs) {
    const PlannedCut& cut = *output.cut;
    const int32_t sectorSize = quorlin::D88Image::SectorLength(cut.n);
    int32_t track = cut.track;
    quorlin::SectorId id{cut.c, cut.h, cut.firstR, cut.n};
    for (int32_t k = 0; k < output.slotCount; ++k) {
      SalvagedSlot& slot = salvage->slots[output.firstSlot + k];
      const int32_t at = k * sectorSize;
      slot = SalvagedSlot();
      slot.track = track;
      slot.id = id;
      slot.at = at;
      // The last slot takes what is left over: a cut of 600 bytes in 256-byte sectors would end
      // with a slot of 88.
      slot.size = cut.length - at < sectorSize ? cut.length - at : sectorSize;
      // Steps the track and the ID together, so a run can cross tracks: slot 15 of DEMO is R 16 of
      // track 14, and slot 16 is R 1 of track 15.
      image.NextSector(&track, &id);
    }
  }
}

// The plan is fixed: every output fits its slots and the area.
constexpr bool PlanIsSound() {
  for (const PlannedCut& cut : ExtractionPlan) {
    if (cut.n < 0 || cut.n > 7 || cut.skip < 0 || cut.length < 0) return false;
  }
  return true;
}
// Checked while compiling, so a bad row in the plan stops the build.
static_assert(PlanIsSound(), "a cut of the plan has a bad size code, skip or length");

}  // namespace

void LayOutOutputs(uint8_t* area, PlanSalvage* salvage) {
  for (int32_t index = 0; index < kPlanOutputCount; ++index) {
    const OutputPlace& place = kOutputPlaces[static_cast<size_t>(index)];
    SalvagedOutput& output = salvage->outputs[index];
    output = SalvagedOutput();
    output.cut = &ExtractionPlan[index];
    output.run = area != nullptr ? area + place.at : nullptr;
    output.firstSlot = place.firstSlot;
    output.slotCount = place.slotCount;
  }
}

void SumUpOutputs(PlanSalvage* salvage) {
  salvage->readError = 0;
  for (SalvagedOutput& output : salvage->outputs) {
    output.found = 0;
    output.readError = 0;
    output.holdsData = false;
    int32_t firstValue = -1;
    for (int32_t i = 0; i < output.slotCount; ++i) {
      const SalvagedSlot& slot = salvage->slots[output.firstSlot + i];
      output.found += slot.delivered;
      if (output.readError == 0) output.readError = slot.readError;
      if (slot.delivered == 0 || output.holdsData) continue;
      if (!salvage->keepsBytes) {
        if (firstValue < 0) firstValue = slot.firstByte;
        output.holdsData = slot.firstByte != firstValue || !slot.oneValue;
        continue;
      }
      // A slot of one value equals itself shifted by one byte.
      const uint8_t* bytes = output.run + slot.at;
      if (firstValue < 0) firstValue = bytes[0];
      output.holdsData =
          bytes[0] != firstValue ||
          std::memcmp(bytes, bytes + 1, static_cast<size_t>(slot.delivered - 1)) != 0;
    }
    if (salvage->readError == 0) salvage->readError = output.readError;
    output.filler = firstValue >= 0 && !output.holdsData;
    output.fillerValue = output.filler ? static_cast<uint8_t>(firstValue) : 0;
  }
}

namespace {

// Each slot's lookup reads its data into its place in its output's run.
void PointLookupsAtRuns(PlanSalvage* salvage) {
  for (const SalvagedOutput& output : salvage->outputs) {
    for (int32_t i = 0; i < output.slotCount; ++i) {
      const int32_t slot = output.firstSlot + i;
      quorlin::SectorLookup& lookup = salvage->lookups[salvage->lookupOfSlot[slot]];
      lookup.data = salvage->keepsBytes ? output.run + salvage->slots[slot].at : nullptr;
      lookup.digest = !salvage->keepsBytes;
      lookup.dataWanted = salvage->slots[slot].size;
    }
  }
}

}  // namespace

void PrepareSalvage(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage) {
  // The area is not cleared here: FinishSalvage zeroes what no read filled.
  image.SetSectorRange(kPlanFirstSector, kPlanLastSector);
  PlanSlots(image, area, salvage);
  salvage->readError = 0;
  salvage->mediaType = image.MediaType();
  // One walk per track, for all its slots, each slot's lookup next to the
  // others of its walk; walks of tracks that share a chain meet in the
  // sweep and read it once. Every slot's track is one the plan reads
  // (PlanStaysOnTheTracks), so there are kPlanTrackCount walks.
  int32_t walkOfTrack[quorlin::D88Image::kTrackCount];
  for (int32_t& walk : walkOfTrack) walk = -1;
  int32_t perWalk[kPlanSlotCount] = {};
  int32_t walkOfSlot[kPlanSlotCount];
  salvage->walkCount = 0;
  for (int32_t i = 0; i < kPlanSlotCount; ++i) {
    const int32_t track = salvage->slots[i].track;
    const bool known = track >= 0 && track < quorlin::D88Image::kTrackCount;
    int32_t walk = known ? walkOfTrack[track] : -1;
    if (walk < 0) {
      walk = salvage->walkCount++;
      if (known) walkOfTrack[track] = walk;
      salvage->walks[walk] = quorlin::ChainWalk();
      salvage->walks[walk].start = image.TrackOffset(track);
      salvage->trackOfWalk[walk] = track;
    }
    walkOfSlot[i] = walk;
    ++perWalk[walk];
  }
  int32_t lookupCount = 0;
  for (int32_t w = 0; w < salvage->walkCount; ++w) {
    salvage->walks[w].lookups = salvage->lookups + lookupCount;
    lookupCount += perWalk[w];
  }
  // Each walk's lookups in order of their IDs, as a track's records mostly
  // lie: the walk then meets them in the order it looks for them.
  auto comesAfter = [&](int32_t a, int32_t b) {
    const quorlin::SectorId& x = salvage->slots[a].id;
    const quorlin::SectorId& y = salvage->slots[b].id;
    if (walkOfSlot[a] != walkOfSlot[b]) return walkOfSlot[a] > walkOfSlot[b];
    if (x.c != y.c) return x.c > y.c;
    if (x.h != y.h) return x.h > y.h;
    if (x.r != y.r) return x.r > y.r;
    return x.n > y.n;
  };
  int32_t byId[kPlanSlotCount];
  for (int32_t i = 0; i < kPlanSlotCount; ++i) {
    int32_t at = i;
    for (; at > 0 && comesAfter(byId[at - 1], i); --at) byId[at] = byId[at - 1];
    byId[at] = i;
  }
  for (int32_t i : byId) {
    quorlin::ChainWalk& walk = salvage->walks[walkOfSlot[i]];
    const int32_t at = static_cast<int32_t>(walk.lookups - salvage->lookups) + walk.lookupCount++;
    salvage->lookups[at] = quorlin::SectorLookup();
    salvage->lookups[at].id = salvage->slots[i].id;
    salvage->lookupOfSlot[i] = at;
  }
  PointLookupsAtRuns(salvage);
}

namespace {

// Writes each slot, its layout from `salvage` and what the sweep found of
// it, to `into` (which may be salvage->slots), zeroes the bytes no read
// gave, and sets the salvage's first failed read, in plan order.
void FinishSlotsInto(PlanSalvage* salvage, SalvagedSlot* into) {
  salvage->readError = 0;
  const bool doubleDensityMedia = quorlin::d88::IsDoubleDensityMedia(salvage->mediaType);
  const bool inPlace = into == salvage->slots;
  for (int32_t i = 0; i < kPlanSlotCount; ++i) {
    // In place, the layout stays; elsewhere it is copied, the rest written.
    SalvagedSlot& slot = into[i];
    if (!inPlace) {
      const SalvagedSlot& layout = salvage->slots[i];
      slot.track = layout.track;
      slot.id = layout.id;
      slot.at = layout.at;
      slot.size = layout.size;
    }
    const quorlin::SectorLookup& lookup = salvage->lookups[salvage->lookupOfSlot[i]];
    const quorlin::SectorLookupResult result = lookup.result;
    bool readFailed = result == quorlin::SectorLookupResult::kReadFailed;
    slot.readError = readFailed ? lookup.error : 0;
    slot.delivered = 0;
    slot.found = result == quorlin::SectorLookupResult::kFound;
    if (slot.found) {
      slot.record = lookup.record;
      slot.facts = FactsOn(slot.record, doubleDensityMedia);
      slot.flags = slot.facts.flags;
      if (lookup.dataGot < 0) {
        readFailed = true;
        slot.readError = lookup.error;
      } else {
        slot.delivered = lookup.dataGot;
      }
      slot.firstByte = lookup.firstByte;
      slot.oneValue = lookup.oneValue;
    } else {
      slot.record = quorlin::SectorRecordHeader();
      slot.facts = RecordFacts();
      slot.flags = 0;
      slot.firstByte = 0;
      slot.oneValue = false;
    }
    slot.problem = ProblemOf(slot, result, readFailed);
    if (salvage->readError == 0) salvage->readError = slot.readError;
    // The bytes of the slot no read gave are zero, whatever the area held.
    if (slot.delivered < slot.size && salvage->keepsBytes) {
      std::memset(lookup.data + slot.delivered, 0, static_cast<size_t>(slot.size - slot.delivered));
    }
  }
  for (const SalvagedOutput& output : salvage->outputs) {
    // Past the slots, up to the end of its run: never read.
    if (!salvage->keepsBytes) break;
    std::memset(output.run + output.cut->length, 0, static_cast<size_t>(output.cut->skip));
  }
}

}  // namespace

void FinishSalvage(PlanSalvage* salvage) {
  FinishSlotsInto(salvage, salvage->slots);
  SumUpOutputs(salvage);
}

void SalvagePlan(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage) {
  PrepareSalvage(image, area, salvage);
  image.Sweep(salvage->walks, salvage->walkCount);
  // The errors are already held in the lookups, where FinishSalvage picks them up, so clearing the
  // reader's own loses nothing.
  image.ClearReadError();
  FinishSalvage(salvage);
}

void AimSalvage(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage) {
  image.SetSectorRange(kPlanFirstSector, kPlanLastSector);
  salvage->mediaType = image.MediaType();
  // Each lookup's data moves with its run, to the same place in `area`.
  if (salvage->keepsBytes) {
    const uint8_t* before = salvage->outputs[0].run - kOutputPlaces[0].at;
    for (int32_t i = 0; i < kPlanSlotCount; ++i) {
      quorlin::SectorLookup& lookup = salvage->lookups[i];
      lookup.data = area + (lookup.data - before);
    }
  }
  LayOutOutputs(area, salvage);
  for (int32_t w = 0; w < salvage->walkCount; ++w) {
    salvage->walks[w].start = image.TrackOffset(salvage->trackOfWalk[w]);
  }
}

void SalvagePlanAgain(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage,
                      SalvagedSlot* slots) {
  AimSalvage(image, area, salvage);
  image.Sweep(salvage->walks, salvage->walkCount);
  image.ClearReadError();
  FinishSlotsInto(salvage, slots);
}

}  // namespace quorlin
