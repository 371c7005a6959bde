// The words both programs use for what went wrong with a sector: why a
// slot holds less than its size, and what the dump flagged.
#ifndef QUORLIN_EXTRACT_SECTOR_NOTES_H_
#define QUORLIN_EXTRACT_SECTOR_NOTES_H_

#include <cstdint>

#include "extract/salvage.h"

namespace quorlin {

/// Text for a slot's problem, such as "ID not on the track"; `slot` gives
/// the sizes the text names.
void DescribeProblem(const SalvagedSlot& slot, char* text, int32_t size);

/// Text for a record's flags, such as "data CRC error (status 0xB0)".
void DescribeFlags(const quorlin::SectorRecordHeader& record, uint8_t flags, char* text,
                   int32_t size);

/// What a run of slots shares in one note.
enum class NoteKind : uint8_t {
  kProblem,  ///< slots that hold less than their size, with the same problem
  kFlags,    ///< found slots the dump flagged, with the same flags and status
  kFiller,   ///< every byte found of the output has one value (the whole output)
};

/// The last slot of the note that begins at `slots[first]`: the slots after
/// it on the same track with the same C, H and N, each R one more than the
/// last, and the same problem or flags, as `kind` says.
int32_t LastOfNote(const SalvagedSlot* slots, int32_t count, int32_t first, NoteKind kind);

/// The whole text of the note of `kind` on slots `first` to `last`, as both
/// programs print it: "C c H h R r[-r2] N n, track t: " and then the
/// problem, or the flags and "; its bytes may be wrong".
void DescribeNote(const SalvagedSlot& first, const SalvagedSlot& last, NoteKind kind, char* text,
                  int32_t size);

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_SECTOR_NOTES_H_
