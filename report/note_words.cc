/*
 * Puts the notes of a disk report into words, in a buffer the caller owns and whose size it passes
 * along. Image, track and file notes start by emptying the buffer, so a note that does not apply
 * leaves "", and then grow it through one bounded append. Notes on an output go to the shared
 * sector and verdict words instead, except in a merge, where the label of the first sector speaks
 * for the whole run.
 */
#include "report/note_words.h"

#include <cstdio>
#include <cstring>

#include "extract/merge_report.h"
#include "report/merge_words.h"
#include "report/sector_words.h"
#include "report/verdict_words.h"

namespace quorlin {

namespace {

// Gives the words without the colon, which TrackNoteText adds. The return after the switch gives
// "" for a value that matches no case.
const char* TrackNoteWhat(TrackNoteKind kind) {
  switch (kind) {
    case TrackNoteKind::kWrongPlace: return "C/H not those of the track";
    case TrackNoteKind::kDuplicate: return "duplicate IDs, only the first is read";
    case TrackNoteKind::kOutsideRange: return "R outside 1..16, never read by quorlin";
    case TrackNoteKind::kOtherSize: return "N other than 1 on a track quorlin reads";
    case TrackNoteKind::kOtherDataSize: return "data size other than 128 << N";
    case TrackNoteKind::kCutOff: return "data cut off by the end of the file";
    case TrackNoteKind::kStatus: return "status other than 0x00, the dump met a read error";
    case TrackNoteKind::kDeleted: return "deleted-data mark";
    case TrackNoteKind::kSingleDensity: return "single density on a double-density disk";
    case TrackNoteKind::kListingStopped: return "listing stopped";
  }
  return "";
}

// Appends to `text` as snprintf would, never past its end.
template <typename... Args>
void Append(char* text, int32_t size, const char* format, Args... args) {
  // The end is found anew on each call, so `text` must already be terminated. A piece that does
  // not fit is cut: in a buffer of 8 holding 7 characters, one byte is left and snprintf can write
  // just the terminator there.
  const size_t used = std::strlen(text);
  if (used >= static_cast<size_t>(size)) return;
  std::snprintf(text + used, static_cast<size_t>(size) - used, format, args...);
}

}  // namespace

void ImageNoteText(int32_t index, const ImageEntry& image, char* text, int32_t size) {
  text[0] = '\0';
  if (image.note == ImageNoteKind::kBelowHeader) {
    Append(text, size,
           "image %d: size field %lld is below the %d-byte header; no image after it is "
           "looked for",
           static_cast<int>(index), static_cast<long long>(image.size),
           static_cast<int>(quorlin::D88Image::kHeaderSize));
  } else if (image.note == ImageNoteKind::kPastEnd) {
    Append(text, size,
           "image %d: size field %lld runs past the end of the file: cut short by %lld bytes",
           static_cast<int>(index), static_cast<long long>(image.size),
           static_cast<long long>(image.cutShortBy));
  }
}

void TrackNoteText(const TrackNote& note, char* text, int32_t size) {
  text[0] = '\0';
  // Here `count` is a number of records, not of IDs, so the note ends before `shown` is looked at.
  if (note.kind == TrackNoteKind::kListingStopped) {
    Append(text, size, "listing stopped at %d records", static_cast<int>(note.count));
    return;
  }
  Append(text, size, "%s:", TrackNoteWhat(note.kind));
  // `count` may be larger than the number of IDs the note keeps, so both bounds are needed to stay
  // inside `shown`. Each ID adds C/H/R/N, such as " 5/0/17/1".
  for (int32_t i = 0; i < note.count && i < kIdsPerNote; ++i) {
    Append(text, size, " %d/%d/%d/%d", static_cast<int>(note.shown[i].c),
           static_cast<int>(note.shown[i].h), static_cast<int>(note.shown[i].r),
           static_cast<int>(note.shown[i].n));
  }
  // With `count` at kIdsPerNote + 3, the loop has written kIdsPerNote IDs and this adds " and 3
  // more".
  if (note.count > kIdsPerNote) {
    Append(text, size, " and %d more", static_cast<int>(note.count - kIdsPerNote));
  }
}

void FileNoteText(const DiskReport& report, char* text, int32_t size) {
  text[0] = '\0';
  // A negative track index means that no track runs past the size field.
  if (report.pastSizeTrack < 0) return;
  // `report.image` is used as an index only when an image was selected; otherwise the size is
  // given as 0.
  const int64_t sizeField = report.imageSelected ? report.images[report.image].size : 0;
  Append(text, size, "track %d runs on to offset %lld, past the image's size field (%lld)%s",
         static_cast<int>(report.pastSizeTrack), static_cast<long long>(report.pastSizeEnd),
         static_cast<long long>(sizeField),
         report.intoNextImage ? ": it points into the next image" : "");
}

void OutputNoteText(const DiskReport& report, const OutputEntry& entry, const OutputNote& note,
                    char* text, int32_t size) {
  // Filler concerns the output as a whole, so the note's slot range is not used.
  if (note.kind == NoteKind::kFiller) {
    FillerText(*entry.output, text, static_cast<size_t>(size));
    return;
  }
  const SalvagedSlot* slots = report.salvage.SlotsOf(*entry.output);
  if (note.kind == NoteKind::kLabel && report.merge != nullptr) {
    // `slots` counts from the start of this output, while the merge's labels and sources count
    // over the slots of all outputs. For an output whose firstSlot is 40, a note starting at slot
    // 2 reads slots[2] but labels[42].
    const int32_t at = entry.output->firstSlot + note.firstSlot;
    const MergeLabel label = report.merge->merged.labels[at];
    const int32_t used = DescribeSectors(slots[note.firstSlot], slots[note.lastSlot], text, size);
    // A negative result gives no position to append at, so the label is left off.
    if (used < 0) return;
    if (label == MergeLabel::kTakenFrom) {
      std::snprintf(text + used, static_cast<size_t>(size - used), "%s dump %d",
                    MergeLabelWords(label), static_cast<int>(report.merge->merged.sources[at]));
    } else {
      std::snprintf(text + used, static_cast<size_t>(size - used), "%s", MergeLabelWords(label));
    }
    return;
  }
  DescribeNote(slots[note.firstSlot], slots[note.lastSlot], note.kind, text, size);
}

}  // namespace quorlin
