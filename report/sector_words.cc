/*
 * Puts salvaged sectors into words, written into buffers the caller owns. DescribeNote joins the
 * pieces: DescribeSectors names the sector or run at the start of the buffer, then DescribeProblem
 * or DescribeFlags continues in the space left. Sizes count the terminator and must be at least 1,
 * since they are turned into size_t without a check. Text that does not fit is cut.
 */
#include "report/sector_words.h"

#include <cstdio>
#include <cstring>

#include "d88/sector_marks.h"
#include "report/catalogue.h"
#include "report/words_room.h"

namespace quorlin {

void DescribeProblem(const SalvagedSlot& slot, char* text, int32_t size) {
  const size_t room = static_cast<size_t>(size);
  switch (slot.problem) {
    case SlotProblem::kNone: WordsInto(text, room, TextId::kSlotComplete); return;
    case SlotProblem::kTrackAbsent: WordsInto(text, room, TextId::kTrackAbsent); return;
    case SlotProblem::kTrackPastEnd: WordsInto(text, room, TextId::kTrackStartsPastEnd); return;
    case SlotProblem::kIdNotOnTrack: WordsInto(text, room, TextId::kIdNotOnTrack); return;
    // Gives the size in the sector's record against the size wanted; the cut-off case below gives
    // the bytes delivered instead.
    case SlotProblem::kShortData:
      WordsInto(text, room, TextId::kShortData, {slot.record.DataSize(), slot.size});
      return;
    case SlotProblem::kCutOff:
      WordsInto(text, room, TextId::kCutOffBytes, {slot.delivered, slot.size});
      return;
    case SlotProblem::kUnreadable: WordsInto(text, room, TextId::kSystemFailedRead); return;
  }
}

const char* StatusWords(uint8_t status) {
  switch (status) {
    case quorlin::d88::kStatusOk: return Words(TextId::kStatusNoError);
    case quorlin::d88::kStatusIdCrcError: return Words(TextId::kStatusIdCrc);
    case quorlin::d88::kStatusDataCrcError: return Words(TextId::kStatusDataCrc);
    case quorlin::d88::kStatusNoAddressMark: return Words(TextId::kStatusNoAddressMark);
    case quorlin::d88::kStatusNoDataMark: return Words(TextId::kStatusNoDataMark);
    // Any status without a name of its own gets the general words; DescribeFlags puts the number
    // beside them.
    default: return Words(TextId::kStatusReadError);
  }
}

void DescribeFlags(const quorlin::SectorRecordHeader& record, uint8_t flags, char* text,
                   int32_t size) {
  const size_t room = static_cast<size_t>(size);
  // The lambda below finds the end of the text with strlen, so the buffer must hold an empty
  // string before the first part.
  text[0] = '\0';
  auto add = [&](const char* part) {
    const size_t used = std::strlen(text);
    // The separator goes in front of every part but the first, so none trails at the end. A cut
    // text keeps its terminator, so `room - used` stays at least 1.
    std::snprintf(text + used, room - used, "%s%s", used ? ", " : "", part);
  };
  if (flags & kFlagStatus) {
    char status[kWordsRoom];
    WordsInto(status, sizeof status, TextId::kStatusNamed,
              {StatusWords(record.Status()), static_cast<int32_t>(record.Status())});
    add(status);
  }
  if (flags & kFlagDeleted) add(Words(TextId::kDeletedData));
  if (flags & kFlagSingleDensity) add(Words(TextId::kSingleDensity));
}

// Whether this is a run depends on `r` alone. The other values come from `first`, so both slots
// must agree in them for the words to hold.
int32_t DescribeSectors(const SalvagedSlot& first, const SalvagedSlot& last, char* text,
                        int32_t size) {
  const size_t room = static_cast<size_t>(size);
  size_t used = 0;
  if (last.id.r != first.id.r) {
    used = WordsInto(text, room, TextId::kSectorsRun,
                     {int32_t{first.id.c}, int32_t{first.id.h}, int32_t{first.id.r},
                      int32_t{last.id.r}, int32_t{first.id.n}, first.track});
  } else {
    used = WordsInto(text, room, TextId::kSectorsOne,
                     {int32_t{first.id.c}, int32_t{first.id.h}, int32_t{first.id.r},
                      int32_t{first.id.n}, first.track});
  }
  // WordsInto's result is compared with the room, terminator included: with 64 bytes, a length of
  // 63 is returned and 64 gives -1, telling the caller that nothing more can be added.
  return used >= room ? -1 : static_cast<int32_t>(used);
}

void DescribeNote(const SalvagedSlot& first, const SalvagedSlot& last, NoteKind kind, char* text,
                  int32_t size) {
  const size_t room = static_cast<size_t>(size);
  const int32_t used = DescribeSectors(first, last, text, size);
  // The buffer keeps the cut sector words, and no problem or flag follows.
  if (used < 0) return;
  char* what = text + used;
  // With 100 bytes and 40 used, the next words get 60 and start on the old terminator. `left` is
  // at least 1, because a full buffer was turned away above.
  const int32_t left = size - used;
  if (kind == NoteKind::kProblem) {
    // The words come from the first slot, so the slots of a run are expected to share one problem,
    // or the same flags and status.
    DescribeProblem(first, what, left);
  } else {
    DescribeFlags(first.record, first.flags, what, left);
    // Appended to the whole text, so it takes the full room and not `left`.
    AppendWords(text, room, TextId::kMayBeWrong);
  }
}

}  // namespace quorlin
