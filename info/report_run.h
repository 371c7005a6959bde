// The reports of one run for d88info and the page: each dump's, and the
// merge's, worked out as the run (extract/run.h) hands them over, in rooms
// the caller gives and rooms taken from the C library's heap as needed.
#ifndef QUORLIN_INFO_REPORT_RUN_H_
#define QUORLIN_INFO_REPORT_RUN_H_

#include <cstdint>

#include "extract/merge.h"
#include "extract/run.h"
#include "info/disk_report.h"
#include "info/merge_report.h"

namespace quorlin {

/// The storage a program's report runs work in beside the first dump's
/// report: that report's room and the area its outputs are read into, the
/// merge, the merged run's report and the merged outputs. Trivial, for
/// static storage, which the system zero-fills and which costs nothing
/// until used (nor at start: no constructor runs).
struct ReportStorage {
  uint8_t firstTransfer[kPlanBytes];
  DiskReportRoom firstRoom;
  alignas(MergeReport) unsigned char merge[sizeof(MergeReport)];
  alignas(DiskReport) unsigned char mergedReport[sizeof(DiskReport)];
  uint8_t mergedArea[kPlanBytes];
  alignas(MergedPlan) unsigned char mergedPlan[sizeof(MergedPlan)];
};

struct ReportRun {
  // The caller's: the first dump's report, its room and the area its
  // outputs are read into (kPlanBytes); the merge and the merged run's
  // report, as storage aligned for each.
  DiskReport* firstReport = nullptr;
  DiskReportRoom* firstRoom = nullptr;
  uint8_t* firstTransfer = nullptr;
  unsigned char* mergeStorage = nullptr;
  unsigned char* mergedReportStorage = nullptr;

  /// Each dump's report, by the run's index, and the one to print: the one
  /// dump's, the last one made where the run stopped at it, or the
  /// merge's.
  DiskReport* reports[kMaxDumps] = {};
  const DiskReport* shown = nullptr;

  /// Works in `storage`, the first dump's report in `first`, and gives
  /// `room` the parts of `storage` the run merges and counts in.
  void Use(ReportStorage* storage, DiskReport* first, RunRoom* room);

  /// What the run calls to work the reports out into this.
  ReportMaker Maker();

  ReportRun() = default;
  ~ReportRun() { Release(); }
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  /// Gives back the rooms taken for the later dumps.
  void Release();

 private:
  MergeDumpRoom* dumpRooms_[kMaxDumps] = {};
  MergeReport* merge_ = nullptr;
  static bool ReadDump(void* context, int32_t k, quorlin::D88Image& reader, const char* path,
                       const formats::DecodedDump* decoded, const ImageChoice& choice,
                       SystemError selectError, const PlanSalvage** salvage);
  static bool FinishDump(void* context, int32_t k, const RunVerdict& verdict,
                         const ImageCounts& counts);
  static void MakeMerge(void* context, int32_t count, const MergedPlan& merged,
                        const RunVerdict& verdict);
};

}  // namespace quorlin

#endif  // QUORLIN_INFO_REPORT_RUN_H_
