/*
 * Works out a run's reports through callbacks that get the ReportRun as their context: ReadDump
 * reads each dump into a report, FinishDump completes it, and MakeMerge joins them. Dump 0 works
 * in the caller's storage, so Use has to come before the run; later dumps get heap rooms, kept
 * until Release or another read at the same index.
 */
#include "info/report_run.h"

#include <cstdlib>
#include <new>

namespace quorlin {

void ReportRun::Use(ReportStorage* storage, DiskReport* first, RunRoom* room) {
  firstReport = first;
  firstRoom = &storage->firstRoom;
  firstTransfer = storage->firstTransfer;
  mergeStorage = storage->merge;
  mergedReportStorage = storage->mergedReport;
  room->mergedStorage = storage->mergedPlan;
  room->mergedArea = storage->mergedArea;
  room->counting = &storage->firstRoom.counting;
}

ReportMaker ReportRun::Maker() {
  ReportMaker maker;
  maker.context = this;
  maker.read = ReadDump;
  maker.finish = FinishDump;
  maker.merge = MakeMerge;
  return maker;
}

// Runs no destructors. Afterwards the entries of `reports` past the first point to freed memory,
// and `shown` may too.
void ReportRun::Release() {
  for (MergeDumpRoom*& room : dumpRooms_) {
    std::free(room);
    room = nullptr;
  }
}

bool ReportRun::ReadDump(void* context, int32_t k, quorlin::D88Image& reader, const char* path,
                         const formats::DecodedDump* decoded, const ImageChoice& choice,
                         SystemError selectError, const PlanSalvage** salvage) {
  ReportRun& run = *static_cast<ReportRun*>(context);
  // Dump 0 starts a run, so the merge is built afresh and keeps no paths or counts of an earlier
  // one.
  if (k == 0) {
    run.merge_ = ::new (static_cast<void*>(run.mergeStorage)) MergeReport;
    run.shown = nullptr;
  }
  DiskReport* report = run.firstReport;
  uint8_t* transfer = run.firstTransfer;
  report->room = run.firstRoom;
  if (k > 0) {
    // Zero-filled by the system, as the static room is.
    std::free(run.dumpRooms_[k]);
    run.dumpRooms_[k] = static_cast<MergeDumpRoom*>(std::calloc(1, sizeof(MergeDumpRoom)));
    // `shown` still names the dump before this one.
    if (run.dumpRooms_[k] == nullptr) return false;
    report = ::new (static_cast<void*>(&run.dumpRooms_[k]->report)) DiskReport;
    report->room = &run.dumpRooms_[k]->room;
    transfer = run.dumpRooms_[k]->transfer;
  }
  *salvage = ReadForReport(reader, path, choice, selectError, transfer, report);
  report->decoded = decoded;
  run.reports[k] = report;
  run.shown = report;
  run.merge_->paths[k] = path;
  run.merge_->dumps[k] = report;
  return true;
}

bool ReportRun::FinishDump(void* context, int32_t k, const RunVerdict& verdict,
                           const ImageCounts& counts) {
  ReportRun& run = *static_cast<ReportRun*>(context);
  DiskReport& report = *run.reports[k];
  FinishReport(verdict, counts, &report);
  // True means that something of this dump could not be read.
  return report.readFailure.where != ReadFailureWhere::kNone || report.readError != 0;
}

void ReportRun::MakeMerge(void* context, int32_t count, const MergedPlan& merged,
                          const RunVerdict& verdict) {
  ReportRun& run = *static_cast<ReportRun*>(context);
  // ReadDump has filled in the paths and reports; the count must be set before BuildMergeReport,
  // which loops up to it.
  run.merge_->dumpCount = count;
  DiskReport* report = ::new (static_cast<void*>(run.mergedReportStorage)) DiskReport;
  BuildMergeReport(run.merge_, merged, verdict, report);
  run.shown = report;
}

}  // namespace quorlin
