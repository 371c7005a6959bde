// Reading quorlin's 24 outputs from a damaged image without losing any
// sector of them: what each slot of each output holds, and why a slot
// holds less than its size.
#ifndef QUORLIN_EXTRACT_SALVAGE_H_
#define QUORLIN_EXTRACT_SALVAGE_H_

#include <array>
#include <cstdint>

#include "d88/d88_image.h"
#include "extract/plan.h"

namespace quorlin {

/// Why a slot holds fewer bytes than its size.
enum class SlotProblem : uint8_t {
  kNone,          ///< the slot is filled from the image
  kTrackAbsent,   ///< the track table has no usable entry for the track
  kTrackPastEnd,  ///< the track starts past the end of the file
  kIdNotOnTrack,  ///< the walk along the track never meets the ID
  kShortData,     ///< the sector's data size is below the slot's size
  kCutOff,        ///< the file ends inside the sector's data, or before the walk ends
  kUnreadable,    ///< the system failed a read
};

/// The dump's own marks on a sector: what went wrong when it was read.
enum SectorFlag : uint8_t {
  kFlagStatus = 1,         ///< status byte other than 0x00
  kFlagDeleted = 2,        ///< deleted-data mark
  kFlagSingleDensity = 4,  ///< single density on a double-density disk
};

/// The SectorFlag bits of `record` on an image of media type `mediaType`.
uint8_t FlagsOf(const quorlin::SectorRecordHeader& record, int32_t mediaType);

/// What a record's header says, decoded once for every printer: its
/// SectorFlag bits, and its density and deleted-data marks whatever the
/// media.
struct RecordFacts {
  uint8_t flags = 0;
  bool singleDensity = false;
  bool deleted = false;
};
RecordFacts FactsOf(const quorlin::SectorRecordHeader& record, int32_t mediaType);

/// One slot of an output: the sector it is cut from and what it got.
struct SalvagedSlot {
  int32_t track = 0;
  quorlin::SectorId id;
  int32_t at = 0;         ///< where the slot starts in its output's run
  int32_t size = 0;       ///< bytes of the output the slot covers
  int32_t delivered = 0;  ///< bytes of it that came from the image
  SlotProblem problem = SlotProblem::kNone;
  bool found = false;                  ///< the walk found the sector's record
  quorlin::SectorRecordHeader record;  ///< when found
  uint8_t flags = 0;                   ///< SectorFlag bits of the record, when found
  RecordFacts facts;                   ///< the record's header decoded, when found
  int32_t readError = 0;               ///< the system's error, for kUnreadable
  /// Of a salvage that keeps no bytes: the first byte delivered, and
  /// whether every byte delivered equals it.
  uint8_t firstByte = 0;
  bool oneValue = false;
};

/// One output as read from the image.
struct SalvagedOutput {
  const PlannedCut* cut = nullptr;
  uint8_t* run = nullptr;  ///< where its run was read; the output is `cut->length` bytes from `run
                           ///< + cut->skip`
  int32_t firstSlot = 0;   ///< its slots in PlanSalvage::slots
  int32_t slotCount = 0;
  int32_t found = 0;      ///< bytes that came from the image (the shortfall's X)
  int32_t readError = 0;  ///< the first read of it the system failed, or 0
  /// Some bytes came from the image (`found` > 0) and all of them, the zero
  /// fill of missing sectors not counted, have one value: `fillerValue`.
  bool filler = false;
  uint8_t fillerValue = 0;
  /// The bytes that came from the image hold two values or more.
  bool holdsData = false;

  /// Every byte came from the image.
  bool Complete() const { return found >= cut->length; }
};

/// Slots of every output of the plan, one per sector read.
inline constexpr int32_t kPlanSlotCount = [] {
  int32_t slots = 0;
  for (const PlannedCut& cut : ExtractionPlan) {
    const int32_t sector = quorlin::D88Image::SectorLength(cut.n);
    slots += (cut.length + sector - 1) / sector;
  }
  return slots;
}();

/// Bytes of the transfer area every output of the plan is read into.
inline constexpr int32_t kPlanBytes = [] {
  int32_t bytes = 0;
  for (const PlannedCut& cut : ExtractionPlan) bytes += cut.skip + cut.length;
  return bytes;
}();

inline constexpr int32_t kPlanOutputCount =
    static_cast<int32_t>(sizeof ExtractionPlan / sizeof ExtractionPlan[0]);

/// Where each output of the plan lies: its run's place in the transfer
/// area every output is read into (each takes its cut's `skip + length`
/// bytes, in plan order), and its slots. The one place they are laid out.
struct OutputPlace {
  int32_t at = 0;
  int32_t firstSlot = 0;
  int32_t slotCount = 0;
};
inline constexpr std::array<OutputPlace, kPlanOutputCount> kOutputPlaces = [] {
  std::array<OutputPlace, kPlanOutputCount> places{};
  int32_t at = 0;
  int32_t slot = 0;
  for (int32_t index = 0; index < kPlanOutputCount; ++index) {
    const PlannedCut& cut = ExtractionPlan[index];
    const int32_t sector = quorlin::D88Image::SectorLength(cut.n);
    places[static_cast<size_t>(index)] = {at, slot, (cut.length + sector - 1) / sector};
    at += cut.skip + cut.length;
    slot += places[static_cast<size_t>(index)].slotCount;
  }
  return places;
}();

/// Every output of the plan as read from one image.
struct PlanSalvage {
  /// Set before the plan is laid out (SalvagePlan, PrepareSalvage): false
  /// for a salvage that only tells what it would read (a scan). The bytes
  /// are then looked at as they are read and never copied: each slot's
  /// `firstByte` and `oneValue` stand for them, every fact of the outputs
  /// is as with bytes kept, and no area is needed: the functions below
  /// take nullptr for it, and each output's `run` is null.
  bool keepsBytes = true;
  SalvagedOutput outputs[kPlanOutputCount];
  SalvagedSlot slots[kPlanSlotCount];
  int32_t readError = 0;  ///< the first read of the run the system failed, or 0

  // What a sweep looks up for it: one lookup per slot, one walk per track.
  int32_t mediaType = -1;  ///< of its image
  quorlin::SectorLookup lookups[kPlanSlotCount];
  int32_t lookupOfSlot[kPlanSlotCount] = {};
  quorlin::ChainWalk walks[kPlanTrackCount];  ///< one per track the plan reads
  int32_t trackOfWalk[kPlanTrackCount] = {};  ///< the track index each walk walks
  int32_t walkCount = 0;

  const SalvagedSlot* SlotsOf(const SalvagedOutput& output) const {
    return slots + output.firstSlot;
  }
};

/// Sets every output of `salvage` to its cut, its run in `area` and the
/// indices of its slots, as kOutputPlaces says; the slots themselves are
/// left as they are.
void LayOutOutputs(uint8_t* area, PlanSalvage* salvage);

/// Lays out every output of the plan on the current image of `image` in
/// `area` (kPlanBytes bytes, whatever they hold: `FinishSalvage` zeroes
/// every byte no read gave) and makes the walks that read them,
/// `salvage->walks`, for a sweep of the reader: alone, or with the walks of
/// other images and other work. Sets the sector range of `image` to the
/// plan's. Once the sweep is done, `FinishSalvage` says what each slot got.
void PrepareSalvage(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage);

/// Works out every slot and output from what the sweep found.
void FinishSalvage(PlanSalvage* salvage);

/// Sums up each output of `salvage` from its slots, whose bytes are in
/// place: the bytes found, the first failed read, whether the bytes found
/// hold one value or more; and the salvage's first failed read.
void SumUpOutputs(PlanSalvage* salvage);

/// Reads every output of the plan from the current image of `image` into
/// `area` (kPlanBytes bytes; every byte no read gave is zero) and describes
/// every slot.
/// Each output occupies its cut's `skip + length` bytes there, in plan
/// order; its run is read from the start of its part, and its bytes begin
/// `skip` bytes in. Every 256-byte slot holds exactly what ReadSector gives
/// for its own sector, then zeros: a missing or short sector costs only its
/// own slot. The file is read in one sweep (`D88Image::Sweep`), however
/// many tracks start on one chain of records. Sets the sector range of
/// `image` to the plan's, and clears its read error: failures are in the
/// result.
void SalvagePlan(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage);

/// Points `salvage`, laid out by an earlier PrepareSalvage (or
/// SalvagePlan), at the current image of `image`, its runs moved to `area`,
/// as PrepareSalvage would lay it out there: the walks' starts and the
/// media type taken from this image, the plan not laid out again. Sets the
/// sector range of `image` to the plan's.
void AimSalvage(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage);

/// The same for another dump, into `area`, with `salvage` laid out by an
/// earlier SalvagePlan (or PrepareSalvage): the plan is not laid out again,
/// only the walks' starts taken from this image and the runs moved to
/// `area`. The slots (kPlanSlotCount) go to `slots`, as SalvagePlan would
/// give them, and `salvage->readError` is the first failed read among them;
/// the salvage's own slots keep the layout, its outputs are not summed up.
void SalvagePlanAgain(quorlin::D88Image& image, uint8_t* area, PlanSalvage* salvage,
                      SalvagedSlot* slots);

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_SALVAGE_H_
