/*
 * Writes the wording of each kind of note into a buffer the caller owns. The notes on images,
 * tracks and the file first empty the buffer, so having nothing to say leaves an empty string; its
 * size must therefore be at least 1. Notes on outputs go one of three ways: filler, a merge's
 * label, or the general description of a range of slots.
 */
#include "report/note_words.h"

#include <cstdio>
#include <cstring>

#include "info/merge_report.h"
#include "report/catalogue.h"
#include "report/merge_words.h"
#include "report/sector_words.h"
#include "report/verdict_words.h"
#include "report/words_room.h"

namespace quorlin {

namespace {

// There is no default case, so a compiler that checks switches over enums can point out a kind
// added later.
TextId TrackNoteWhat(TrackNoteKind kind) {
  switch (kind) {
    case TrackNoteKind::kWrongPlace: return TextId::kNoteWrongPlace;
    case TrackNoteKind::kDuplicate: return TextId::kNoteDuplicate;
    case TrackNoteKind::kOutsideRange: return TextId::kNoteOutsideRange;
    case TrackNoteKind::kOtherSize: return TextId::kNoteOtherSize;
    case TrackNoteKind::kOtherDataSize: return TextId::kNoteOtherDataSize;
    case TrackNoteKind::kCutOff: return TextId::kNoteCutOff;
    case TrackNoteKind::kStatus: return TextId::kNoteStatus;
    case TrackNoteKind::kDeleted: return TextId::kNoteDeleted;
    case TrackNoteKind::kSingleDensity: return TextId::kNoteSingleDensity;
    case TrackNoteKind::kListingStopped: break;
  }
  return TextId::kNoteListingStopped;
}

// Appends to `text` as snprintf would, never past its end.
template <typename... Args>
void Append(char* text, int32_t size, const char* format, Args... args) {
  const size_t used = std::strlen(text);
  if (used >= static_cast<size_t>(size)) return;
  std::snprintf(text + used, static_cast<size_t>(size) - used, format, args...);
}

}  // namespace

void ImageNoteText(int32_t index, const ImageEntry& image, char* text, int32_t size) {
  text[0] = '\0';
  const size_t room = static_cast<size_t>(size);
  if (image.note == ImageNoteKind::kBelowHeader) {
    WordsInto(text, room, TextId::kImageBelowHeader,
              {index, image.size, quorlin::D88Image::kHeaderSize});
  } else if (image.note == ImageNoteKind::kPastEnd) {
    // A shortfall of exactly one has its own text, since the singular needs other words.
    WordsInto(text, room, image.cutShortBy == 1 ? TextId::kImagePastEndOne : TextId::kImagePastEnd,
              {index, image.size, image.cutShortBy});
  }
}

void TrackNoteText(const TrackNote& note, char* text, int32_t size) {
  text[0] = '\0';
  const size_t room = static_cast<size_t>(size);
  // For this kind the count is the whole message and no ids are listed, so it leaves before
  // note.shown is read.
  if (note.kind == TrackNoteKind::kListingStopped) {
    WordsInto(text, room, TextId::kNoteListingStoppedAt, {note.count});
    return;
  }
  char ids[192] = {};
  // note.count is the full number found, while the loop shows at most kIdsPerNote of them; without
  // the second bound it would read past the ids kept.
  for (int32_t i = 0; i < note.count && i < kIdsPerNote; ++i) {
    // Each id brings its own leading space, so two of them read " 0/0/1/1 0/0/2/1".
    Append(ids, sizeof ids, " %d/%d/%d/%d", static_cast<int>(note.shown[i].c),
           static_cast<int>(note.shown[i].h), static_cast<int>(note.shown[i].r),
           static_cast<int>(note.shown[i].n));
  }
  WordsInto(text, room, TextId::kNoteIds, {Words(TrackNoteWhat(note.kind)), ids});
  // The remainder is given as a number: a count two above kIdsPerNote passes 2 here.
  if (note.count > kIdsPerNote) {
    AppendWords(text, room, TextId::kNoteAndMore, {note.count - kIdsPerNote});
  }
}

void FileNoteText(const DiskReport& report, char* text, int32_t size) {
  text[0] = '\0';
  if (report.pastSizeTrack < 0) return;
  // report.image is used as an index only when an image is selected; otherwise the size is given
  // as 0.
  const int64_t sizeField = report.imageSelected ? report.images[report.image].size : 0;
  WordsInto(
      text, static_cast<size_t>(size),
      report.intoNextImage ? TextId::kTrackPastSizeFieldIntoNext : TextId::kTrackPastSizeField,
      {report.pastSizeTrack, report.pastSizeEnd, sizeField});
}

void OutputNoteText(const DiskReport& report, const OutputEntry& entry, const OutputNote& note,
                    char* text, int32_t size) {
  if (note.kind == NoteKind::kFiller) {
    FillerText(*entry.output, text, static_cast<size_t>(size));
    return;
  }
  const SalvagedSlot* slots = report.salvage.SlotsOf(*entry.output);
  if (note.kind == NoteKind::kLabel && report.merge != nullptr) {
    // A note counts slots from its output's first one, but labels and sources run over the slots
    // of all outputs. With an output starting at 40 and a note at 3, the slot is slots[3] and its
    // label is labels[43].
    const int32_t at = entry.output->firstSlot + note.firstSlot;
    // The first slot's label, and below its source, speak for the whole range, so a note must
    // cover only slots decided alike.
    const MergeLabel label = report.merge->merged.labels[at];
    const int32_t used = DescribeSectors(slots[note.firstSlot], slots[note.lastSlot], text, size);
    if (used < 0) return;
    // The sectors are copied out because text is about to be written again, and an argument must
    // not lie in the buffer being filled.
    char sectors[kWordsRoom];
    std::snprintf(sectors, sizeof sectors, "%s", text);
    if (label == MergeLabel::kTakenFrom) {
      WordsInto(text, static_cast<size_t>(size), TextId::kTakenFromDump,
                {sectors, report.merge->merged.sources[at]});
    } else {
      std::snprintf(text + used, static_cast<size_t>(size - used), "%s", MergeLabelWords(label));
    }
    return;
  }
  DescribeNote(slots[note.firstSlot], slots[note.lastSlot], note.kind, text, size);
}

}  // namespace quorlin
