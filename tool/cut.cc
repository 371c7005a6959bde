#include "tool/cut.h"

#include <cstdio>
#include <cstring>

#include "extract/sector_notes.h"
#include "platform/files.h"
#include "report/error_line.h"
#include "report/merge_words.h"
#include "report/sector_words.h"
#include "report/verdict_words.h"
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
    bool held = false;
    for (int32_t k = i; k <= last; ++k) held |= slots[k].delivered > 0;
    if (held) {
      char note[192];
      DescribeNote(slots[i], slots[last], NoteKind::kFlags, note, sizeof note);
      ErrorLine().Text("quorlin: ").Text(output.cut->name).Text(": ").Text(note).Write();
    }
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
    const MergeLabel label = plan.labels[output.firstSlot + i];
    if (label != MergeLabel::kGoodInFirst) {
      char sectors[96];
      DescribeSectors(slots[i], slots[last], sectors, sizeof sectors);
      ErrorLine line;
      line.Text("quorlin: ").Text(output.cut->name).Text(": ").Text(sectors);
      line.Text(MergeLabelWords(label));
      if (label == MergeLabel::kTakenFrom) {
        line.Text(" ").Path(merge.paths[plan.sources[output.firstSlot + i]]);
      }
      line.Write();
    }
    i = last;
  }
}

}  // namespace

void BeginCuts() { BeginOutputs(); }

bool CutFile(const PlanSalvage& salvage, const SalvagedOutput& output, const FilesRead& read,
             const MergeView* merge) {
  const PlannedCut& cut = *output.cut;
  std::printf("cutting ... %s\n", cut.name);
  if (merge != nullptr) {
    ReportMergeLabels(*merge, output);
  } else {
    ReportFlaggedSectors(salvage, output);
  }
  if (output.filler) {
    char filler[kVerdictTextSize];
    FillerText(output, filler, sizeof filler);
    ErrorLine().Text("quorlin: ").Text(cut.name).Text(": ").Text(filler).Write();
  }
  if (output.readError != 0) {
    // What the image holds is unknown here: an existing output keeps its bytes.
    ErrorLine()
        .Text("quorlin: ")
        .Text(cut.name)
        .Text(": cannot read the image: ")
        .Text(quorlin::platform::ErrorText(output.readError))
        .Write();
    return false;
  }
  switch (WriteOutput(cut.name, output.run + cut.skip, cut.length, output.found == 0, output.filler,
                      read)) {
    case Written::kFailed: return false;
    case Written::kKeptNothingFound:
      ErrorLine()
          .Text("quorlin: ")
          .Text(cut.name)
          .Text(": no byte of it is in the image; the existing file is kept")
          .Write();
      return false;
    case Written::kKeptHoldsData:
      ErrorLine()
          .Text("quorlin: ")
          .Text(cut.name)
          .Text(": the existing file holds data; it is kept")
          .Write();
      return false;
    case Written::kWritten: break;
  }
  if (output.found < cut.length && merge != nullptr) return false;
  if (output.found < cut.length) {
    ErrorLine()
        .Text("quorlin: ")
        .Text(cut.name)
        .Text(": only ")
        .Number(output.found)
        .Text(" of ")
        .Number(cut.length)
        .Text(" bytes found in the image; the rest is zero-filled")
        .Write();
    return false;
  }
  return true;
}

}  // namespace quorlin
