/*
 * Decides how each sector of the map is marked and holds the table that says how a mark looks.
 * MarkOf turns a slot's problem, flags and filler state into a mark. MergedMarkOf lets the merge's
 * label decide first and falls back on MarkOf where the label adds nothing. The caller then passes
 * the mark to LookOf for its sign and colour.
 */
#include "report/map_marks.h"

#include <cstring>

namespace quorlin {

// The third row has to stay kNone, since LookOf returns it by position when it finds no match.
const MarkLook kMarkLooks[kAllMarks] = {
    {Mark::kGood, "good", ' ', "\x1b[32m", "DE",
     "DE DEMO, VO VOICE, 00-21 MUS00-MUS21: the output a sector feeds"},
    {Mark::kUnused, "unused", ' ', "\x1b[2m", "--",
     "a sector present on the disk that no output uses"},
    {Mark::kNone, "absent", ' ', "", "..",
     "an R that no record of the track carries and no output uses"},
    {Mark::kMissing, "missing", '?', "\x1b[1;31m", "? ",
     "missing: track absent or past the end of the file, or ID not on the track"},
    {Mark::kShort, "short", '<', "\x1b[33m", "< ", "shorter than 256 bytes"},
    {Mark::kCutOff, "cutoff", '~', "\x1b[33m", "~ ", "cut off by the end of the file"},
    {Mark::kFlagged, "flagged", '!', "\x1b[35m", "! ",
     "flagged by the dump: read error status, deleted data or single density"},
    {Mark::kFiller, "filler", '=', "\x1b[34m", "= ",
     "filler: every byte found of its output has one value"},
    {Mark::kTaken, "taken", '+', "\x1b[36m", "+ ",
     "taken from a later dump: the first has no good copy"},
    {Mark::kConflict, "conflict", '#', "\x1b[1;31m", "# ",
     "conflict: good copies differ; the bytes most of them hold"},
    {Mark::kFlaggedSame, "flagged-same", '&', "\x1b[35m", "& ",
     "flagged the same in every dump (copy protection, perhaps)"},
    {Mark::kVoted, "voted", '%', "\x1b[33m", "% ",
     "voted byte by byte from three or more flagged copies"},
};

const MarkLook& LookOf(Mark mark) {
  // Rows stand in the legend's order, not the enum's, so a mark's value can't serve as an index
  // here.
  for (const MarkLook& look : kMarkLooks) {
    if (look.mark == mark) return look;
  }
  return kMarkLooks[2];
}

Mark MarkOf(const SalvagedSlot& slot, bool filler) {
  switch (slot.problem) {
    case SlotProblem::kNone:
      // Flags outrank filler: a flagged slot of one repeated value shows '!', not '='.
      return slot.flags != 0 ? Mark::kFlagged : filler ? Mark::kFiller : Mark::kGood;
    case SlotProblem::kShortData: return Mark::kShort;
    case SlotProblem::kCutOff: return Mark::kCutOff;
    default: return Mark::kMissing;
  }
}

Mark MergedMarkOf(const SalvagedSlot& slot, bool filler, MergeLabel label) {
  switch (label) {
    case MergeLabel::kConflict: return Mark::kConflict;
    // Filler outranks the origin, so a filler sector taken from a later dump shows '=' rather than
    // '+'.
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

// MUS07 gives "07" and DEMO gives "DE"; a name of one character is padded with a space. `code`
// needs room for three characters.
void OutputCode(const char* name, char* code) {
  const size_t length = std::strlen(name);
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
