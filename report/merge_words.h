// The words for a merge of several dumps: each label of a sector, and the
// run's summary.
#ifndef QUORLIN_REPORT_MERGE_WORDS_H_
#define QUORLIN_REPORT_MERGE_WORDS_H_

#include <cstddef>
#include <cstdint>

#include "extract/merge.h"
#include "report/words_room.h"

namespace quorlin {

/// The words for a run of sectors of `label`, after the sectors: for
/// kTakenFrom "taken from", which the dump's name follows.
const char* MergeLabelWords(MergeLabel label);

/// The label's name in the JSON and on the page: "conflict",
/// "good-in-first", "taken", "flagged-same", "voted", "flagged", "short",
/// "missing".
const char* MergeLabelName(MergeLabel label);

/// Room for the summary below: its opening and one count of each label.
inline constexpr size_t kMergeSummaryRoom =
    (1 + kMergeLabelCount) * (kLongestLineText + kMostMarks * kLongestNumber) + 1;

/// Room for the tracks to read again: every track index, each in a run of
/// its own ("163, ", or "163、" of six bytes), and the words around them.
inline constexpr size_t kTrackListRoom = quorlin::D88Image::kTrackCount * 8 + 1;
inline constexpr size_t kReadAgainRoom = kLongestLineText + kTrackListRoom;

/// The summary of a merge of `dumpCount` dumps whose sectors (each counted
/// once) carry the labels `counts` counts (kMergeLabelCount entries):
/// "117 sectors from 3 dumps: 0 conflict, 110 good in the first dump, ...".
void MergeSummaryText(const int32_t* counts, int32_t dumpCount, char* text, size_t size);

/// "read again: tracks 14, 48-49" for the tracks `reread` marks (one flag
/// per track index), or "" when it marks none.
void ReadAgainText(const bool* reread, char* text, size_t size);

/// The line that `program` (quorlin or d88info) takes the dump `path`, the
/// same file as the dump `earlier`, once: "PROGRAM: PATH: the same file as
/// EARLIER; counted once".
void ReportSameDump(const char* program, const char* path, const char* earlier);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_MERGE_WORDS_H_
