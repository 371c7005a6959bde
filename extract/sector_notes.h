// Which slots of an output share one note: facts only, the words are
// report/sector_words.h's.
#ifndef QUORLIN_EXTRACT_SECTOR_NOTES_H_
#define QUORLIN_EXTRACT_SECTOR_NOTES_H_

#include <cstdint>

#include "extract/salvage.h"

namespace quorlin {

/// What a run of slots shares in one note.
enum class NoteKind : uint8_t {
  kProblem,  ///< slots that hold less than their size, with the same problem
  kFlags,    ///< found slots the dump flagged, with the same flags and status
  kFiller,   ///< every byte found of the output has one value (the whole output)
  kLabel,    ///< a merge's: slots decided alike (MergedPlan's LastOfLabelRun)
};

/// Whether slot `b` is the sector that follows slot `a` in a run: the
/// same track, C, H and N, and R one more.
bool NextInRun(const SalvagedSlot& a, const SalvagedSlot& b);

/// The last slot of the note that begins at `slots[first]`: the slots after
/// it on the same track with the same C, H and N, each R one more than the
/// last, and the same problem with the same sizes, or the same flags and
/// status, as `kind` says.
int32_t LastOfNote(const SalvagedSlot* slots, int32_t count, int32_t first, NoteKind kind);

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_SECTOR_NOTES_H_
