/*
 * Turns the outcome of reading a sector into the sign, colour and code that the map draws for it.
 * A slot's problem, flags and filler state give its mark; for a merge the label is asked first,
 * and the single-file rules serve as the fallback. The mark is then looked up in one constant
 * table, which also holds the legend's samples, so cells and legend cannot drift apart.
 */
#include "report/map_marks.h"

#include <cstring>

namespace quorlin {

const MarkLook kMarkLooks[kAllMarks] = {
    {Mark::kGood, "good", ' ', "\x1b[32m", "DE", TextId::kLegendGood},
    {Mark::kUnused, "unused", ' ', "\x1b[2m", "--", TextId::kLegendUnused},
    {Mark::kNone, "absent", ' ', "", "..", TextId::kLegendAbsent},
    {Mark::kMissing, "missing", '?', "\x1b[1;31m", "? ", TextId::kLegendMissing},
    {Mark::kShort, "short", '<', "\x1b[33m", "< ", TextId::kLegendShort},
    {Mark::kCutOff, "cutoff", '~', "\x1b[33m", "~ ", TextId::kLegendCutOff},
    {Mark::kFlagged, "flagged", '!', "\x1b[35m", "! ", TextId::kLegendFlagged},
    {Mark::kFiller, "filler", '=', "\x1b[34m", "= ", TextId::kLegendFiller},
    {Mark::kTaken, "taken", '+', "\x1b[36m", "+ ", TextId::kLegendTaken},
    {Mark::kConflict, "conflict", '#', "\x1b[1;31m", "# ", TextId::kLegendConflict},
    {Mark::kFlaggedSame, "flagged-same", '&', "\x1b[35m", "& ", TextId::kLegendFlaggedSame},
    {Mark::kVoted, "voted", '%', "\x1b[33m", "% ", TextId::kLegendVoted},
};

const MarkLook& LookOf(Mark mark) {
  for (const MarkLook& look : kMarkLooks) {
    if (look.mark == mark) return look;
  }
  // Index 2 is the kNone row, so a mark without a row is drawn as absent; moving rows means
  // changing this index too.
  return kMarkLooks[2];
}

Mark MarkOf(const SalvagedSlot& slot, bool filler) {
  switch (slot.problem) {
    case SlotProblem::kNone:
      // Flags outrank filler: a filler slot with flags set shows '!' and not '='.
      return slot.flags != 0 ? Mark::kFlagged : filler ? Mark::kFiller : Mark::kGood;
    case SlotProblem::kShortData: return Mark::kShort;
    case SlotProblem::kCutOff: return Mark::kCutOff;
    default: return Mark::kMissing;
  }
}

Mark MergedMarkOf(const SalvagedSlot& slot, bool filler, MergeLabel label) {
  switch (label) {
    case MergeLabel::kConflict: return Mark::kConflict;
    case MergeLabel::kTakenFrom: return filler ? Mark::kFiller : Mark::kTaken;
    case MergeLabel::kFlaggedSame: return Mark::kFlaggedSame;
    case MergeLabel::kVoted: return Mark::kVoted;
    case MergeLabel::kGoodInFirst:
    case MergeLabel::kFlagged:
    case MergeLabel::kShort:
    case MergeLabel::kMissing: break;
  }
  return MarkOf(slot, filler);
}

void OutputCode(const char* name, char* code) {
  const size_t length = std::strlen(name);
  // MUS07 gives "07", because its first two letters would be the same for each MUS output; a name
  // of one character is padded with a space.
  if (length == 5 && std::strncmp(name, "MUS", 3) == 0) {
    code[0] = name[3];
    code[1] = name[4];
  } else {
    code[0] = name[0];
    code[1] = length > 1 ? name[1] : ' ';
  }
  code[2] = '\0';
}

}  // namespace quorlin
