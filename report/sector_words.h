// The words both programs use for what went wrong with a sector: why a
// slot holds less than its size, and what the dump flagged.
#ifndef QUORLIN_REPORT_SECTOR_WORDS_H_
#define QUORLIN_REPORT_SECTOR_WORDS_H_

#include <cstdint>

#include "extract/salvage.h"
#include "extract/sector_notes.h"

namespace quorlin {

/// Text for a slot's problem, such as "ID not on the track"; `slot` gives
/// the sizes the text names.
void DescribeProblem(const SalvagedSlot& slot, char* text, int32_t size);

/// Text for a record's flags, such as "data CRC error (status 0xB0)".
/// What a record's status byte means, in the language in use: "no error",
/// "ID CRC error", "data CRC error", "no address mark", "no data mark", or
/// "read error" for any other.
const char* StatusWords(uint8_t status);

void DescribeFlags(const quorlin::SectorRecordHeader& record, uint8_t flags, char* text,
                   int32_t size);

/// "C c H h R r[-r2] N n, track t: " for slots `first` to `last`; returns
/// its length, or -1 when it does not fit.
int32_t DescribeSectors(const SalvagedSlot& first, const SalvagedSlot& last, char* text,
                        int32_t size);

/// The whole text of the note of `kind` on slots `first` to `last`, as both
/// programs print it: "C c H h R r[-r2] N n, track t: " and then the
/// problem, or the flags and "; its bytes may be wrong".
void DescribeNote(const SalvagedSlot& first, const SalvagedSlot& last, NoteKind kind, char* text,
                  int32_t size);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_SECTOR_WORDS_H_
