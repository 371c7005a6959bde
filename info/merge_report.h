// What d88info reports on several dumps of one disk merged: each dump's own
// report, and the merged run as one image's report would give it.
#ifndef QUORLIN_INFO_MERGE_REPORT_H_
#define QUORLIN_INFO_MERGE_REPORT_H_

#include <cstdint>

#include "extract/merge.h"
#include "info/disk_report.h"

namespace quorlin {

struct MergeReport {
  int32_t dumpCount = 0;
  const char* paths[kMaxDumps] = {};
  /// Each dump's own report (BuildDiskReport), its image selected.
  DiskReport* dumps[kMaxDumps] = {};
  MergedPlan merged;
  int32_t labelCounts[kMergeLabelCount] = {};
  bool reread[quorlin::D88Image::kTrackCount] = {};  ///< the tracks to read again
  bool lacksSectors = false;                         ///< a sector is a conflict, short or missing
  int32_t readError = 0;                             ///< the first failed read of any dump, or 0
  /// For each dump, the first earlier one that holds the same sectors
  /// (SameSectors), or -1.
  int32_t sameAs[kMaxDumps] = {};

  /// The bytes of every dump's file, together.
  int64_t InputSize() const {
    int64_t size = 0;
    for (int32_t k = 0; k < dumpCount; ++k) size += dumps[k]->fileSize;
    return size;
  }
};

/// What a program keeps of each dump while it reports on a merge: its
/// report, the room it is worked out in and the area its outputs are read
/// into; about 11 MB, for storage the system zero-fills.
struct MergeDumpRoom {
  DiskReport report;
  DiskReportRoom room;
  uint8_t transfer[kPlanBytes];
};

/// Works out the report of the merged run of `merge`'s dumps into `run`,
/// from the run's merge of them (`merged`, its outputs in the run's area)
/// and its verdict: dump 0's images and tracks, the merged outputs with a
/// note for every run of sectors decided alike, the labels' counts, the
/// tracks to read again, each dump's likeness to an earlier one, and
/// `run->merge` set.
void BuildMergeReport(MergeReport* merge, const MergedPlan& merged, const RunVerdict& verdict,
                      DiskReport* run);

}  // namespace quorlin

#endif  // QUORLIN_INFO_MERGE_REPORT_H_
