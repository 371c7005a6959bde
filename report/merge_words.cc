/*
 * Puts the results of a merge into words: a label's phrase and name, the count of sectors by
 * label, and the list of tracks to read again. The label functions and the summary share one
 * constant table, indexed by the label's value. Longer texts are built in the caller's buffer,
 * first the opening and then one piece after another, so the buffer must hold a terminated string
 * before anything is appended.
 */
#include "report/merge_words.h"

#include <cstdio>
#include <cstring>

#include "d88/d88_image.h"
#include "report/catalogue.h"
#include "report/error_line.h"

namespace quorlin {

namespace {

// Each label's words, its name and how the summary counts it, in the
// order of the rule.
struct LabelWords {
  MergeLabel label;
  TextId words;
  const char* name;
  TextId counted;
};
// Rows must follow the numeric order of MergeLabel, as WordsOf uses the label's value as the index
// without comparing it with the row's own label.
constexpr LabelWords kLabelWords[kMergeLabelCount] = {
    {MergeLabel::kConflict, TextId::kLabelConflict, "conflict", TextId::kCountedConflict},
    {MergeLabel::kGoodInFirst, TextId::kLabelGoodInFirst, "good-in-first",
     TextId::kCountedGoodInFirst},
    {MergeLabel::kTakenFrom, TextId::kLabelTakenFrom, "taken", TextId::kCountedTakenFrom},
    {MergeLabel::kFlaggedSame, TextId::kLabelFlaggedSame, "flagged-same",
     TextId::kCountedFlaggedSame},
    {MergeLabel::kVoted, TextId::kLabelVoted, "voted", TextId::kCountedVoted},
    {MergeLabel::kFlagged, TextId::kLabelFlagged, "flagged", TextId::kCountedFlagged},
    {MergeLabel::kShort, TextId::kLabelShort, "short", TextId::kCountedShort},
    {MergeLabel::kMissing, TextId::kLabelMissing, "missing", TextId::kCountedMissing},
};

const LabelWords& WordsOf(MergeLabel label) { return kLabelWords[static_cast<int32_t>(label)]; }

// Appends to `text` as snprintf would, never past its end.
template <typename... Args>
void Append(char* text, size_t size, const char* format, Args... args) {
  const size_t used = std::strlen(text);
  if (used >= size) return;
  std::snprintf(text + used, size - used, format, args...);
}

}  // namespace

const char* MergeLabelWords(MergeLabel label) { return Words(WordsOf(label).words); }

const char* MergeLabelName(MergeLabel label) { return WordsOf(label).name; }

void MergeSummaryText(const int32_t* counts, int32_t dumpCount, char* text, size_t size) {
  int32_t sectors = 0;
  // Each sector has one label, so the total is the sum: counts of 0, 110, 3, 0, 0, 1, 0 and 3 make
  // 117. Labels with a count of zero are still listed.
  for (int32_t i = 0; i < kMergeLabelCount; ++i) sectors += counts[i];
  WordsInto(text, size, TextId::kMergeFromDumps, {sectors, dumpCount});
  for (int32_t i = 0; i < kMergeLabelCount; ++i) {
    AppendWords(
        text, size, TextId::kMergeCounted,
        {i == 0 ? "" : Words(TextId::kListSeparator), counts[i], Words(kLabelWords[i].counted)});
  }
}

void ReportSameDump(const char* program, const char* path, const char* earlier) {
  SayLine(TextId::kSameDump, {program, AsPath(path), AsPath(earlier)});
}

// Finds runs of neighbouring marked tracks and writes each as one number or as a range, with a
// separator before each run but the first.
void ReadAgainText(const bool* reread, char* text, size_t size) {
  char tracks[kTrackListRoom] = {};
  int32_t listed = 0;  // tracks named
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    if (!reread[track]) continue;
    int32_t last = track;
    while (last + 1 < quorlin::D88Image::kTrackCount && reread[last + 1]) ++last;
    if (tracks[0] != '\0') Append(tracks, sizeof tracks, "%s", Words(TextId::kItemSeparator));
    // Counts tracks and not runs: 48-49 is one run but adds 2, so the plural wording is chosen at
    // the end.
    listed += last - track + 1;
    if (last == track) {
      Append(tracks, sizeof tracks, "%d", static_cast<int>(track));
    } else {
      Append(tracks, sizeof tracks, "%d-%d", static_cast<int>(track), static_cast<int>(last));
    }
    // The loop's own increment then steps past the run, so none of its tracks is listed twice.
    track = last;
  }
  if (tracks[0] == '\0') {
    if (size > 0) text[0] = '\0';
    return;
  }
  WordsInto(text, size, listed == 1 ? TextId::kReadAgainOne : TextId::kReadAgain, {tracks});
}

}  // namespace quorlin
