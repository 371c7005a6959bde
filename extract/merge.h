// Several dumps of one disk as one: each sector of the 24 outputs taken
// from a dump that holds it well, voted where every copy is flagged, and
// labelled by how it was decided. The rule is written here and nowhere
// else.
#ifndef QUORLIN_EXTRACT_MERGE_H_
#define QUORLIN_EXTRACT_MERGE_H_

#include <cstdint>

#include "extract/salvage.h"
#include "extract/verdict.h"

namespace quorlin {

/// Dumps one merge takes, at most.
inline constexpr int32_t kMaxDumps = 16;

/// How a sector of the merged outputs was decided, in the order the rule
/// tests them (and the summary counts them).
enum class MergeLabel : uint8_t {
  kConflict,     ///< good copies differ: the value most of them hold
  kGoodInFirst,  ///< good copies agree, and the first dump holds one
  kTakenFrom,    ///< good copies agree; the earliest that holds one is a later dump
  kFlaggedSame,  ///< no good copy; two or more full copies, all flagged and the same
  kVoted,        ///< no good copy; three or more full copies, voted byte by byte
  kFlagged,      ///< no good copy; fewer than three full copies: the earliest
  kShort,        ///< no full copy: the earliest of the longest
  kMissing,      ///< no copy in any dump: zeros
};
inline constexpr int32_t kMergeLabelCount = 8;

/// One dump's copy of a sector: what the reader found for its ID there.
struct SectorCopy {
  const uint8_t* bytes = nullptr;  ///< nullptr: the dump gives no copy
  int32_t delivered = 0;           ///< bytes of it in the file
  bool flagged = false;            ///< the dump flags it (status, deleted, density)
};

/// What the rule decides for one sector.
struct MergeChoice {
  MergeLabel label = MergeLabel::kMissing;
  /// The dump whose copy (or, for kConflict, whose value) is taken; for
  /// kVoted the earliest full copy; -1 for kMissing.
  int32_t source = -1;
  int32_t delivered = 0;  ///< bytes of `out` that came from the dumps
};

/// Decides a sector of `size` bytes from the copies of `dumpCount` dumps
/// (`copies[d]` is dump d's), in dump order, and writes its bytes to `out`
/// (`size` bytes; zero past `delivered`).
MergeChoice MergeSector(const SectorCopy* copies, int32_t dumpCount, int32_t size, uint8_t* out);

/// The merged outputs, with each slot's label and source.
struct MergedPlan {
  PlanSalvage salvage;  ///< as if read from one image: its slots are the sources'
  MergeLabel labels[kPlanSlotCount] = {};
  int32_t sources[kPlanSlotCount] = {};
};

/// What one dump read of the plan: its slots and the area (kPlanBytes
/// bytes) SalvagePlan read them into.
struct DumpRead {
  const SalvagedSlot* slots = nullptr;  ///< kPlanSlotCount of them, in plan order
  const uint8_t* area = nullptr;
};

/// Merges `dumpCount` dumps, each read by SalvagePlan into an area of its
/// own, into `area` (kPlanBytes bytes): `merged->salvage` then holds the
/// merged outputs as one image's salvage would, found, filler and data
/// worked out again. A slot no dump has a copy of keeps the first dump's
/// problem, and the first failed read of it among the dumps: such an
/// output is not written, as for one file.
void MergeDumps(const DumpRead* dumps, int32_t dumpCount, uint8_t* area, MergedPlan* merged);

/// Merges `dumpCount` dumps as MergeDumps does and decides the run of the
/// merged outputs on `first`'s image (the choice of the first dump) by
/// DecideRun, counting a sector that is a conflict, short or missing, and
/// `anyReadFailed` (a read of some dump the system failed, a header among
/// them): the one verdict of a merge, for every program.
RunVerdict MergeAndDecide(const DumpRead* dumps, int32_t dumpCount, const ImageChoice& first,
                          bool anyReadFailed, uint8_t* area, MergedPlan* merged);

/// What became of a name given to a run.
enum class DumpTaken : uint8_t {
  kOpened,     ///< opened in the reader: a file no earlier dump is
  kSameFile,   ///< the file of an earlier dump: not opened again
  kNotOpened,  ///< it cannot be opened; the reader's OpenError says why
};

/// Opens `path` in `reader` for a run that has taken the `count` dumps
/// `ids` so far, unless it leads to one of them (its index in `*earlier`):
/// looked at by name first, so that a file named again is neither opened
/// nor read, and by the file opened, should the name have changed between.
DumpTaken TakeDump(quorlin::D88Image& reader, const char* path, const quorlin::FileId* ids,
                   int32_t count, int32_t* earlier);

/// Of the `count` dumps taken so far, identified by `ids`, the one that is
/// the file `id`, or -1: a file given twice, by any name, is one dump.
int32_t EarlierDump(const quorlin::FileId* ids, int32_t count, const quorlin::FileId& id);

/// The same for the file `path` leads to, looked at without opening it;
/// -1 also when it cannot be looked at (opening it will say why).
int32_t EarlierDumpNamed(const quorlin::FileId* ids, int32_t count, const char* path);

/// Whether two dumps hold the same of every record the run uses, and use
/// one at least: each slot's record found in both or in neither, its header
/// (status included) and the bytes read of its data the same, no read of
/// it failed. Bytes
/// alone cannot tell a copy of a file from a second good read of a healthy
/// disk: the user is told, and decides.
bool SameSectors(const DumpRead& a, const DumpRead& b);

/// Of the `count` dumps before `dumps[count]`, the first that holds the
/// same sectors as it, or -1.
int32_t EarlierWithSameSectors(const DumpRead* dumps, int32_t count);

/// How many sectors, each counted once, carry each label (`counts` has
/// kMergeLabelCount entries, in the labels' order).
void CountLabels(const MergedPlan& merged, int32_t* counts);

/// The tracks worth reading again (one flag per track index): those of a
/// sector flagged, short or missing. A sector flagged the same in every
/// dump is left out: another read will not change it.
void TracksToReadAgain(const MergedPlan& merged, bool* reread);

/// Whether any sector is a conflict, short or missing: the run is not
/// whole (exit status 2).
bool MergeLacksSectors(const MergedPlan& merged);

/// The last slot of the run that begins at slot `first` of `output` (an
/// index among its slots): the slots after it on the same track with the
/// same C, H and N, each R one more than the last, the same label and,
/// for kTakenFrom, the same source.
int32_t LastOfLabelRun(const MergedPlan& merged, const SalvagedOutput& output, int32_t first);

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_MERGE_H_
