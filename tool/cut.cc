/*
 * Turns one salvaged output into a file and reports what is doubtful about its bytes. CutFile
 * announces the output, reports on its sectors run by run, adds the filler line if there is one,
 * and then writes, so those lines come before any message about the write itself. With a merge the
 * sector lines come from the merge labels, without one from the dump's flags. The result is true
 * only for a file that was written with every byte found.
 */
#include "tool/cut.h"

#include <cstdio>
#include <cstring>

#include "extract/sector_notes.h"
#include "platform/files.h"
#include "report/merge_words.h"
#include "report/quorlin_lines.h"
#include "report/sector_words.h"
#include "report/verdict_words.h"
#include "report/words_room.h"
#include "tool/output_file.h"

namespace quorlin {

namespace {

// One line per note of sectors the dump flagged, among those the output
// holds bytes of, in d88info's words and runs.
void ReportFlaggedSectors(const PlanSalvage& salvage, const SalvagedOutput& output) {
  const SalvagedSlot* slots = salvage.SlotsOf(output);
  for (int32_t i = 0; i < output.slotCount; ++i) {
    if (slots[i].flags == 0) continue;
    const int32_t last = LastOfNote(slots, output.slotCount, i, NoteKind::kFlags);
    // One delivered sector anywhere in the run is enough to report the whole run; a run that gave
    // the output nothing stays silent.
    bool held = false;
    for (int32_t k = i; k <= last; ++k) held |= slots[k].delivered > 0;
    if (held) {
      char note[kWordsRoom];
      DescribeNote(slots[i], slots[last], NoteKind::kFlags, note, sizeof note);
      SayOutputNote(output.cut->name, note);
    }
    // Resumes after the run: for slots 3 to 5, i becomes 5 and the loop's increment moves on to 6,
    // so a run gets at most one line.
    i = last;
  }
}

// One line per run of the output's sectors with the same label, but for
// those good in the first dump.
void ReportMergeLabels(const MergeView& merge, const SalvagedOutput& output) {
  const MergedPlan& plan = *merge.plan;
  const SalvagedSlot* slots = plan.salvage.SlotsOf(output);
  for (int32_t i = 0; i < output.slotCount; ++i) {
    const int32_t last = LastOfLabelRun(plan, output, i);
    // Labels and sources are indexed across the whole plan, slots from the output's own first one,
    // hence the added firstSlot here only.
    const MergeLabel label = plan.labels[output.firstSlot + i];
    if (label != MergeLabel::kGoodInFirst) {
      char note[kWordsRoom];
      DescribeSectors(slots[i], slots[last], note, sizeof note);
      const size_t used = std::strlen(note);
      if (label == MergeLabel::kTakenFrom) {
        SayTakenFrom(output.cut->name, note, merge.paths[plan.sources[output.firstSlot + i]]);
      } else {
        std::snprintf(note + used, sizeof note - used, "%s", MergeLabelWords(label));
        SayOutputNote(output.cut->name, note);
      }
    }
    i = last;
  }
}

}  // namespace

void BeginCuts() { BeginOutputs(); }

bool CutFile(const PlanSalvage& salvage, const SalvagedOutput& output, const FilesRead& read,
             const MergeView* merge) {
  const PlannedCut& cut = *output.cut;
  SayCutting(cut.name);
  if (merge != nullptr) {
    ReportMergeLabels(*merge, output);
  } else {
    ReportFlaggedSectors(salvage, output);
  }
  if (output.filler) {
    char filler[kVerdictTextSize];
    FillerText(output, filler, sizeof filler);
    SayOutputNote(cut.name, filler);
  }
  if (output.readError != 0) {
    // What the image holds is unknown here: an existing output keeps its bytes.
    SayOutputUnread(cut.name, output.readError);
    return false;
  }
  switch (WriteOutput(cut.name, output.run + cut.skip, cut.length, output.found == 0, output.filler,
                      read)) {
    case Written::kFailed: return false;
    case Written::kKeptNothingFound: SayKeptNothingFound(cut.name); return false;
    case Written::kKeptHoldsData: SayKeptHoldsData(cut.name); return false;
    case Written::kWritten: break;
  }
  // A short output has been written by now but still counts as a failure. In a merge it gets no
  // shortfall line here.
  if (output.found < cut.length && merge != nullptr) return false;
  if (output.found < cut.length) {
    SayShortfall(cut.name, output.found, cut.length);
    return false;
  }
  return true;
}

}  // namespace quorlin
