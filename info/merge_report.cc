/*
 * Fills in a merge and the single report shown for it. One pass over the dumps' own reports
 * gathers read errors and likenesses, then dump 0's report is copied and its outputs, errors and
 * verdict are replaced by the merged run's.
 */
#include "info/merge_report.h"

namespace quorlin {

void BuildMergeReport(MergeReport* merge, const MergedPlan& merged, const RunVerdict& verdict,
                      DiskReport* run) {
  DumpRead dumps[kMaxDumps];
  merge->readError = 0;
  for (int32_t k = 0; k < merge->dumpCount; ++k) {
    const DiskReport& dump = *merge->dumps[k];
    // Each dump's outputs lie in its transfer area, the first output first.
    dumps[k] = DumpRead{dump.salvage.slots, dump.salvage.outputs[0].run};
    if (merge->readError == 0) merge->readError = dump.salvage.readError;
    // Compares against entries before k, so `dumps` is filled in step with this loop.
    merge->sameAs[k] = EarlierWithSameSectors(dumps, k);
  }
  merge->merged = merged;
  CountLabels(merged, merge->labelCounts);
  TracksToReadAgain(merged, merge->reread);
  merge->lacksSectors = MergeLacksSectors(merged);

  // The first dump's images and tracks, with the merged outputs.
  *run = *merge->dumps[0];
  run->merge = merge;
  run->path = merge->paths[0];
  run->salvage = merge->merged.salvage;
  run->imageWithMoreData = -1;
  run->readError = merge->readError;
  run->verdict = verdict;
  run->showsOutputs = ShowsOutputs(run->verdict);
  for (int32_t index = 0; index < kPlanOutputCount; ++index) {
    const SalvagedOutput& output = run->salvage.outputs[index];
    OutputEntry& entry = run->outputs[index];
    entry = OutputEntry();
    // Points into `run` itself, so a plain copy of `*run` would still refer to the original's
    // outputs.
    entry.output = &output;
    entry.complete = output.found >= output.cut->length;
    for (int32_t i = 0; i < output.slotCount; ++i) {
      const int32_t last = LastOfLabelRun(merge->merged, output, i);
      AddOutputNote(&entry, NoteKind::kLabel, i, last);
      // Skips the run just noted: with slots 0 to 2 alike, i becomes 2 and the loop goes on at 3.
      i = last;
    }
    if (output.filler) AddOutputNote(&entry, NoteKind::kFiller, 0, output.slotCount - 1);
  }
}

}  // namespace quorlin
