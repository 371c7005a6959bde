// How a sector looks on the map: one table of marks for the terminal map
// and, through the JSON, the page.
#ifndef QUORLIN_REPORT_MAP_MARKS_H_
#define QUORLIN_REPORT_MAP_MARKS_H_

#include <cstdint>

#include "extract/merge.h"
#include "extract/salvage.h"
#include "report/catalogue.h"

namespace quorlin {

/// What one cell of the map shows.
enum class Mark : uint8_t {
  kNone,
  kUnused,
  kGood,
  kFiller,
  kMissing,
  kShort,
  kCutOff,
  kFlagged,
  // A merge's own: how a sector was decided, where that says more.
  kTaken,
  kConflict,
  kFlaggedSame,
  kVoted,
};

/// A mark's name (for the JSON and the page), the sign after a cell's code,
/// its colour on a terminal, what the legend shows for it and says of it.
struct MarkLook {
  Mark mark;
  const char* name;
  char sign;
  const char* colour;
  const char* sample;
  TextId legend;
};

/// Every mark, in the legend's order: the first kSingleFileMarks for one
/// file, all of them for a merge.
inline constexpr int32_t kSingleFileMarks = 8;
inline constexpr int32_t kAllMarks = 12;
extern const MarkLook kMarkLooks[kAllMarks];

const MarkLook& LookOf(Mark mark);

/// The mark of a slot of an output; one of filler only is marked as such,
/// unless something worse is to be said of it.
Mark MarkOf(const SalvagedSlot& slot, bool filler);

/// The mark of a slot of merged outputs decided with `label`.
Mark MergedMarkOf(const SalvagedSlot& slot, bool filler, MergeLabel label);

/// Two characters that name an output on the map: DE, VO, or the number of
/// MUSnn; `code` gets them and a terminating 0.
void OutputCode(const char* name, char* code);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_MAP_MARKS_H_
