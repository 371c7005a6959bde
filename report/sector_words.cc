/*
 * Fills buffers of the caller with snprintf, which cuts what is too long and still ends it with a
 * null. DescribeNote joins the pieces: DescribeSectors writes the prefix and returns its length,
 * and the problem or the flags go right behind it in the room that is left.
 */
#include "report/sector_words.h"

#include <cstdio>
#include <cstring>

#include "d88/sector_marks.h"

namespace quorlin {

void DescribeProblem(const SalvagedSlot& slot, char* text, int32_t size) {
  const size_t room = static_cast<size_t>(size);
  switch (slot.problem) {
    case SlotProblem::kNone: std::snprintf(text, room, "complete"); return;
    case SlotProblem::kTrackAbsent: std::snprintf(text, room, "track absent"); return;
    case SlotProblem::kTrackPastEnd:
      std::snprintf(text, room, "track starts past the end of the file");
      return;
    case SlotProblem::kIdNotOnTrack: std::snprintf(text, room, "ID not on the track"); return;
    case SlotProblem::kShortData:
      // The first number is the size the sector's record states, the second the size the slot
      // needs.
      std::snprintf(text, room, "data size %d below %d", static_cast<int>(slot.record.DataSize()),
                    static_cast<int>(slot.size));
      return;
    case SlotProblem::kCutOff:
      std::snprintf(text, room, "cut off by the end of the file (%d of %d bytes)",
                    static_cast<int>(slot.delivered), static_cast<int>(slot.size));
      return;
    case SlotProblem::kUnreadable: std::snprintf(text, room, "the system failed a read"); return;
  }
}

void DescribeFlags(const quorlin::SectorRecordHeader& record, uint8_t flags, char* text,
                   int32_t size) {
  const size_t room = static_cast<size_t>(size);
  // `add` measures the text with strlen, so it must be a valid string before the first part. This
  // also makes the result empty when no flag is set, and it needs a `size` of at least 1.
  text[0] = '\0';
  // Puts a comma before each part but the first, as in "deleted data, single density". The text
  // always ends within the buffer, so the room left is never below 1.
  auto add = [&](const char* part) {
    const size_t used = std::strlen(text);
    std::snprintf(text + used, room - used, "%s%s", used ? ", " : "", part);
  };
  if (flags & kFlagStatus) {
    char status[48];
    std::snprintf(status, sizeof status, "%s (status 0x%02X)",
                  quorlin::d88::StatusMeaning(record.Status()), record.Status());
    add(status);
  }
  if (flags & kFlagDeleted) add("deleted data");
  if (flags & kFlagSingleDensity) add("single density");
}

int32_t DescribeSectors(const SalvagedSlot& first, const SalvagedSlot& last, char* text,
                        int32_t size) {
  const size_t room = static_cast<size_t>(size);
  int used = 0;
  // Only R is read from `last`; C, H, N and the track come from `first`, so the slots of a run
  // must agree in those.
  if (last.id.r != first.id.r) {
    used = std::snprintf(
        text, room, "C %d H %d R %d-%d N %d, track %d: ", static_cast<int>(first.id.c),
        static_cast<int>(first.id.h), static_cast<int>(first.id.r), static_cast<int>(last.id.r),
        static_cast<int>(first.id.n), static_cast<int>(first.track));
  } else {
    used =
        std::snprintf(text, room, "C %d H %d R %d N %d, track %d: ", static_cast<int>(first.id.c),
                      static_cast<int>(first.id.h), static_cast<int>(first.id.r),
                      static_cast<int>(first.id.n), static_cast<int>(first.track));
  }
  // A length equal to the room does not fit either, since the null needs a byte. The cut prefix
  // stays in the buffer.
  return used < 0 || static_cast<size_t>(used) >= room ? -1 : used;
}

void DescribeNote(const SalvagedSlot& first, const SalvagedSlot& last, NoteKind kind, char* text,
                  int32_t size) {
  const size_t room = static_cast<size_t>(size);
  const int32_t used = DescribeSectors(first, last, text, size);
  // From here `used` is below `size`, so at least one byte is left for the text that follows.
  if (used < 0) return;
  char* what = text + used;
  const int32_t left = size - used;
  if (kind == NoteKind::kProblem) {
    DescribeProblem(first, what, left);
  } else {
    DescribeFlags(first.record, first.flags, what, left);
    // DescribeFlags returns no length, so the end is measured again, from the start of the whole
    // text.
    const size_t end = std::strlen(text);
    std::snprintf(text + end, room - end, "; its bytes may be wrong");
  }
}

}  // namespace quorlin
