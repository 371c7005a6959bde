#include "extract/sector_notes.h"

namespace quorlin {

namespace {

// Whether slot `b`, which follows `a`, belongs in a note with it.
bool SameNote(const SalvagedSlot& a, const SalvagedSlot& b, NoteKind kind) {
  if (!NextInRun(a, b)) return false;
  if (kind == NoteKind::kFlags) {
    return b.flags != 0 && a.flags == b.flags && a.record.Status() == b.record.Status();
  }
  // By every value the note's words name.
  if (a.problem != b.problem || a.size != b.size) return false;
  if (a.problem == SlotProblem::kShortData) return a.record.DataSize() == b.record.DataSize();
  if (a.problem == SlotProblem::kCutOff) return a.delivered == b.delivered;
  return true;
}

}  // namespace

bool NextInRun(const SalvagedSlot& a, const SalvagedSlot& b) {
  return a.track == b.track && a.id.c == b.id.c && a.id.h == b.id.h && a.id.n == b.id.n &&
         b.id.r == a.id.r + 1;
}

int32_t LastOfNote(const SalvagedSlot* slots, int32_t count, int32_t first, NoteKind kind) {
  int32_t last = first;
  while (last + 1 < count && SameNote(slots[last], slots[last + 1], kind)) ++last;
  return last;
}

}  // namespace quorlin
