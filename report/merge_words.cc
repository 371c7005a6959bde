/*
 * Puts the results of a merge into words: a label's description and name, the summary of counts,
 * and the tracks that were read again. One table serves both the single labels and the summary,
 * and the text builders fill a buffer of the caller's through Append. ReportSameDump instead
 * writes its line out at once.
 */
#include "report/merge_words.h"

#include <cstdio>
#include <cstring>

#include "d88/d88_image.h"
#include "report/error_line.h"

namespace quorlin {

namespace {

// Each label's words, its name and how the summary counts it, in the
// order of the rule.
struct LabelWords {
  MergeLabel label;
  const char* words;
  const char* name;
  const char* counted;
};
// Rows are found by the label's numeric value, so their order must follow the MergeLabel enum; the
// summary also pairs row i with counts[i].
constexpr LabelWords kLabelWords[kMergeLabelCount] = {
    {MergeLabel::kConflict,
     "conflict: its good copies differ; the bytes most of them hold are used", "conflict",
     "conflict"},
    {MergeLabel::kGoodInFirst, "good in the first dump", "good-in-first", "good in the first dump"},
    {MergeLabel::kTakenFrom, "taken from", "taken", "taken from a later dump"},
    {MergeLabel::kFlaggedSame, "flagged the same in every dump; its bytes may be wrong",
     "flagged-same", "flagged the same in every dump"},
    {MergeLabel::kVoted, "voted byte by byte from the flagged copies; its bytes may be wrong",
     "voted", "voted"},
    {MergeLabel::kFlagged, "flagged in every dump that holds it; its bytes may be wrong", "flagged",
     "flagged"},
    {MergeLabel::kShort, "short in every dump; the longest copy is used, the rest zero-filled",
     "short", "short"},
    {MergeLabel::kMissing, "missing from every dump; zero-filled", "missing", "missing"},
};

const LabelWords& WordsOf(MergeLabel label) { return kLabelWords[static_cast<int32_t>(label)]; }

// Appends to `text` as snprintf would, never past its end.
template <typename... Args>
void Append(char* text, size_t size, const char* format, Args... args) {
  // Finds the end anew on each call, so `text` must already be terminated; both builders store a 0
  // first and thus need a size of at least 1. Once the buffer is full, further pieces are dropped.
  const size_t used = std::strlen(text);
  if (used >= size) return;
  std::snprintf(text + used, size - used, format, args...);
}

}  // namespace

const char* MergeLabelWords(MergeLabel label) { return WordsOf(label).words; }

const char* MergeLabelName(MergeLabel label) { return WordsOf(label).name; }

// `counts` holds one number for each label. Labels with a count of 0 are listed too, as in "9
// sectors from 2 dumps: 0 conflict, 7 good in the first dump, ...".
void MergeSummaryText(const int32_t* counts, int32_t dumpCount, char* text, size_t size) {
  int32_t sectors = 0;
  for (int32_t i = 0; i < kMergeLabelCount; ++i) sectors += counts[i];
  text[0] = '\0';
  Append(text, size, "%d sectors from %d dumps:", static_cast<int>(sectors),
         static_cast<int>(dumpCount));
  for (int32_t i = 0; i < kMergeLabelCount; ++i) {
    Append(text, size, "%s %d %s", i == 0 ? "" : ",", static_cast<int>(counts[i]),
           kLabelWords[i].counted);
  }
}

// Only reports the repeat; it changes no count itself.
void ReportSameDump(const char* program, const char* path, const char* earlier) {
  ErrorLine()
      .Text(program)
      .Text(": ")
      .Path(path)
      .Text(": the same file as ")
      .Path(earlier)
      .Text("; counted once")
      .Write();
}

// Joins neighbouring tracks into ranges: with 3, 4, 5 and 9 set, the text is "read again: tracks
// 3-5, 9". With none set it stays empty.
void ReadAgainText(const bool* reread, char* text, size_t size) {
  text[0] = '\0';
  bool any = false;
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    if (!reread[track]) continue;
    int32_t last = track;
    while (last + 1 < quorlin::D88Image::kTrackCount && reread[last + 1]) ++last;
    Append(text, size, "%s", any ? ", " : "read again: tracks ");
    if (last == track) {
      Append(text, size, "%d", static_cast<int>(track));
    } else {
      Append(text, size, "%d-%d", static_cast<int>(track), static_cast<int>(last));
    }
    any = true;
    // Continues after the run, so its tracks aren't listed twice.
    track = last;
  }
}

}  // namespace quorlin
