/*
 * Fills a DiskReport from an open D88 reader: the verdict of a run, an entry per image, the tracks
 * of the image used, the outputs, and one read failure chosen from those met. BuildDiskReport
 * drives the rest and reads the outputs first, since the verdict and the choice of tracks to check
 * closely both come from that salvage. The stages share the reader's current image and its pending
 * read error, so errors are saved and cleared between stages and the image is selected again after
 * others were visited. Track records live in one static pool that the report points into.
 */
#include "extract/disk_report.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "d88/sector_marks.h"
#include "extract/sector_notes.h"

namespace {

// Room for the records of every track, each listing cut at its limit.
quorlin::SectorRecordHeader recordPool[quorlin::D88Image::kTrackCount * kMaxListedRecords];

// Appends to `note` as snprintf would, never past its end.
template <typename... Args>
void Append(NoteText* note, const char* format, Args... args) {
  // The text must already be terminated. A piece that does not fit is cut, and later calls then
  // find room for the terminating zero alone and add nothing.
  const size_t used = std::strlen(note->text);
  std::snprintf(note->text + used, sizeof note->text - used, format, args...);
}

// Selects each image in turn, so the reader is left on another image than the caller's;
// BuildDiskReport selects its own again before it lists tracks.
void DescribeImages(quorlin::D88Image& image, DiskReport* report) {
  report->imageCount = image.ImageCount();
  for (int32_t index = 0; index < report->imageCount; ++index) {
    ImageEntry& entry = report->images[index];
    entry = ImageEntry();
    entry.offset = image.ImageOffset(index);
    // An error left from the image before would otherwise be recorded as this header's.
    image.ClearReadError();
    if (!image.Select(index)) {
      // The entry keeps its offset, while size, media type and name stay as ImageEntry() set them.
      entry.headerUnread = true;
      entry.headerError = image.ReadError();
      continue;
    }
    entry.size = image.ImageSize();
    entry.mediaType = image.MediaType();
    entry.writeProtect = image.WriteProtect();
    std::memcpy(entry.name, image.DiskName(), sizeof entry.name - 1);
    // Widened to 64 bits so that the sum with the offset cannot overflow. With offset 1000, size
    // 5000 and a file of 4000 bytes, the image is cut short by 2000.
    const int64_t size = entry.size;
    if (size < quorlin::D88Image::kHeaderSize) {
      entry.hasNote = true;
      Append(&entry.note,
             "image %d: size field %lld is below the %d-byte header; no image after it is "
             "looked for",
             static_cast<int>(index), static_cast<long long>(size),
             static_cast<int>(quorlin::D88Image::kHeaderSize));
    } else if (entry.offset + size > image.FileSize()) {
      entry.hasNote = true;
      Append(&entry.note,
             "image %d: size field %lld runs past the end of the file: cut short by "
             "%lld bytes",
             static_cast<int>(index), static_cast<long long>(size),
             static_cast<long long>(entry.offset + size - image.FileSize()));
    }
  }
}

// Collects the IDs of one kind of note on a track.
void AddToNote(TrackNote* note, const quorlin::SectorId& id) {
  // The count goes on past the IDs kept, which is how DescribeTrack knows how many to give as "and
  // N more".
  if (note->count < kIdsPerNote) note->shown[note->count] = id;
  ++note->count;
}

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

// Where the records of the first image end, at the furthest.
struct TrackExtent {
  int64_t end = 0;
  int32_t track = -1;
};

// Expects the entry's C, H, planTrack and recordCount to be set already. Findings are gathered by
// kind over all records and written out afterwards, so notes follow the order of the enum, not of
// the records. `extent` is carried from track to track by the caller.
void DescribeTrack(quorlin::D88Image& image, TrackEntry* entry,
                   quorlin::SectorRecordHeader* records, TrackExtent* extent) {
  const int32_t c = entry->c;
  const int32_t h = entry->h;
  // The value of kListingStopped serves as the number of kinds that collect IDs, so a new kind of
  // that sort must be declared before it.
  constexpr int32_t kKinds = static_cast<int32_t>(TrackNoteKind::kListingStopped);
  TrackNote notes[kKinds];
  for (int32_t kind = 0; kind < kKinds; ++kind) notes[kind].kind = static_cast<TrackNoteKind>(kind);
  auto add = [&notes](TrackNoteKind kind, const quorlin::SectorId& id) {
    AddToNote(&notes[static_cast<int32_t>(kind)], id);
  };
  const int32_t count = entry->recordCount;
  for (int32_t i = 0; i < count; ++i) {
    const quorlin::SectorRecordHeader& record = records[i];
    const quorlin::SectorId id = record.Id();
    if (id.c != c || id.h != h) add(TrackNoteKind::kWrongPlace, id);
    // Each duplicated ID is noted once, at its second record.
    int32_t earlier = 0;
    // Three records with one ID see 0, 1 and 2 earlier ones, so the third adds no second note.
    for (int32_t j = 0; j < i; ++j) earlier += records[j].Id() == id;
    if (earlier == 1) add(TrackNoteKind::kDuplicate, id);
    if (id.r < kPlanFirstSector || id.r > kPlanLastSector) add(TrackNoteKind::kOutsideRange, id);
    if (entry->planTrack && id.n != 1) add(TrackNoteKind::kOtherSize, id);
    // N is bounded before the shift, which a large N from the disk would push past the width of an
    // int. N = 1 asks for 256 bytes, N = 7 for 16384.
    if (id.n > 7 || record.DataSize() != 128 << id.n) add(TrackNoteKind::kOtherDataSize, id);
    if (record.dataInFile < record.DataSize()) add(TrackNoteKind::kCutOff, id);
    if (entry->planTrack) {
      const uint8_t flags = FlagsOf(record, image.MediaType());
      if (flags & kFlagStatus) add(TrackNoteKind::kStatus, id);
      if (flags & kFlagDeleted) add(TrackNoteKind::kDeleted, id);
      if (flags & kFlagSingleDensity) add(TrackNoteKind::kSingleDensity, id);
    }
    // The end counts the data size the record claims, even where the file stops sooner. Being
    // compared with a strict "greater", the first track to reach the furthest end is the one
    // named.
    const int64_t end = record.offset + quorlin::D88Image::kSectorHeaderSize + record.DataSize();
    if (end > extent->end) *extent = TrackExtent{end, entry->track};
  }
  entry->noteCount = 0;
  for (TrackNote& note : notes) {
    if (note.count == 0) continue;
    Append(&note.note, "%s:", TrackNoteWhat(note.kind));
    for (int32_t i = 0; i < note.count && i < kIdsPerNote; ++i) {
      Append(&note.note, " %d/%d/%d/%d", static_cast<int>(note.shown[i].c),
             static_cast<int>(note.shown[i].h), static_cast<int>(note.shown[i].r),
             static_cast<int>(note.shown[i].n));
    }
    if (note.count > kIdsPerNote) Append(&note.note, " and %d more", note.count - kIdsPerNote);
    entry->notes[entry->noteCount++] = note;
  }
  // This note collects no IDs: its count is the number of records listed, and it comes after the
  // notes of the other kinds.
  if (count == kMaxListedRecords) {
    TrackNote& note = entry->notes[entry->noteCount++];
    note = TrackNote();
    note.kind = TrackNoteKind::kListingStopped;
    note.count = count;
    Append(&note.note, "listing stopped at %d records", static_cast<int>(kMaxListedRecords));
  }
}

// Needs the image used to be selected, the salvage filled, trackCount at zero and trackEntryOf set
// to -1, which is what absent tracks keep.
void DescribeTracks(quorlin::D88Image& image, DiskReport* report) {
  bool planTracks[quorlin::D88Image::kTrackCount] = {};
  for (const SalvagedSlot& slot : report->salvage.slots) {
    // A slot's track may lie outside the table, so it is checked before it is used as an index.
    if (slot.track >= 0 && slot.track < quorlin::D88Image::kTrackCount)
      planTracks[slot.track] = true;
  }
  TrackExtent extent;
  quorlin::SectorRecordHeader* pool = recordPool;
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    const int64_t start = image.TrackOffset(track);
    if (start < 0) continue;
    // The entry is taken up only when trackCount is raised at the end of the loop; a track given
    // up before that leaves its place to the next one.
    TrackEntry& entry = report->tracks[report->trackCount];
    entry = TrackEntry();
    entry.track = track;
    // Track 5 is C 2, H 1.
    entry.c = track / 2;
    entry.h = track % 2;
    entry.start = start;
    entry.planTrack = planTracks[track];
    // The records stay in the static pool, so building another report overwrites those of this
    // one.
    entry.records = pool;
    // Not even one sector header fits between the track's start and the end of the file, so no
    // listing is tried.
    if (start + quorlin::D88Image::kSectorHeaderSize > image.FileSize()) {
      entry.pastEnd = true;
    } else {
      entry.recordCount = image.ReadTrackRecords(track, pool, kMaxListedRecords);
      if (entry.recordCount == 0) continue;  // a listing the system failed
      DescribeTrack(image, &entry, pool, &extent);
      // Moving on by the records actually read still leaves each later track its full
      // kMaxListedRecords.
      pool += entry.recordCount;
    }
    report->trackEntryOf[track] = report->trackCount++;
  }
  // Both ends are offsets in the file, hence the image's own offset is added to its size.
  const int64_t imageEnd = image.ImageOffset(report->image) + image.ImageSize();
  if (extent.end > imageEnd) {
    report->hasFileNote = true;
    Append(&report->fileNote,
           "track %d runs on to offset %lld, past the image's size field (%lld)%s",
           static_cast<int>(extent.track), static_cast<long long>(extent.end),
           static_cast<long long>(image.ImageSize()),
           image.ImageCount() > report->image + 1 ? ": it points into the next image" : "");
  }
}

void AddOutputNote(OutputEntry* entry, OutputNoteKind kind, int32_t first, int32_t last) {
  OutputNote& note = entry->notes[entry->noteCount++];
  note = OutputNote();
  note.kind = kind;
  note.firstSlot = first;
  note.lastSlot = last;
}

// The entry keeps a pointer to `output`, which lies in the report's salvage and must stay in place
// as long as the entry is used.
void DescribeOutput(const PlanSalvage& salvage, const SalvagedOutput& output, OutputEntry* entry) {
  *entry = OutputEntry();
  entry->output = &output;
  entry->complete = output.found >= output.cut->length;
  const SalvagedSlot* slots = salvage.SlotsOf(output);
  // Problems first, then what the dump flagged, each run of slots in one note.
  for (const NoteKind kind : {NoteKind::kProblem, NoteKind::kFlags}) {
    for (int32_t i = 0; i < output.slotCount; ++i) {
      // A slot with both a problem and flags is noted in both passes.
      const bool noted =
          kind == NoteKind::kProblem ? slots[i].problem != SlotProblem::kNone : slots[i].flags != 0;
      if (!noted) continue;
      const int32_t last = LastOfNote(slots, output.slotCount, i, kind);
      AddOutputNote(entry,
                    kind == NoteKind::kProblem ? OutputNoteKind::kProblem : OutputNoteKind::kFlags,
                    i, last);
      NoteText& note = entry->notes[entry->noteCount - 1].note;
      DescribeNote(slots[i], slots[last], kind, note.text, sizeof note.text);
      // If a run starting at slot 3 ends at 5, the loop goes on at 6.
      i = last;
    }
  }
  if (output.filler) AddOutputNote(entry, OutputNoteKind::kFiller, 0, output.slotCount - 1);
}

}  // namespace

bool ShowsOutputs(const RunVerdict& verdict) {
  return verdict.nothing == NothingWritten::kNo || verdict.nothing == NothingWritten::kOnlyFiller;
}

// The order of the steps matters: each one may change the reader's current image or its error.
// `used` is the index of the image to report on, and `report` may hold an earlier result, as its
// fields are set anew.
void BuildDiskReport(quorlin::D88Image& image, const char* path, int32_t used, uint8_t* area,
                     DiskReport* report) {
  report->path = path;
  report->fileSize = image.FileSize();
  report->image = used;
  report->trackCount = 0;
  report->hasFileNote = false;
  report->fileNote = NoteText();

  report->unreadHeader = image.UnreadHeader();
  report->headerError = image.HeaderError();
  report->readFailure = ReadFailure();
  image.ClearReadError();

  // The outputs first, as quorlin reads them: the salvage clears the
  // reader's errors as it goes.
  // Without a current image every track is absent, and nothing is found.
  report->imageSelected =
      (report->unreadHeader < 0 || used < report->unreadHeader) && image.Select(used);
  // Kept for the choice of the failure below. When the known unread header rules out the
  // selection, Select is not called and this is the cleared error.
  const int32_t selectError = image.ReadError();
  SalvagePlan(image, area, &report->salvage);
  const int32_t salvageError = report->salvage.readError;
  int32_t otherError = 0;
  image.ClearReadError();

  ImageChoice choice;
  choice.imageCount = image.ImageCount();
  choice.image = used;
  choice.selected = report->imageSelected;
  choice.unreadHeader = report->unreadHeader;
  report->verdict = DecideRun(choice, report->imageSelected ? &report->salvage : nullptr);

  // A header that cannot be read again is noted on its image.
  DescribeImages(image, report);
  image.ClearReadError();
  // Every image's outputs, read into room of their own.
  static int32_t counts[quorlin::D88Image::kMaxImages];
  int32_t countFailedImage = -1;
  bool countFailedAtHeader = false;
  const int32_t countError =
      CountDataByImage(image, report->imageSelected ? used : -1, report->verdict.completeWithData,
                       counts, &countFailedImage, &countFailedAtHeader);
  for (int32_t index = 0; index < report->imageCount; ++index) {
    report->images[index].outputsWithData = counts[index];
  }
  // Another image is looked for only if there is one and some output of this image lacks data;
  // otherwise -1.
  report->imageWithMoreData =
      report->imageSelected && report->imageCount > 1 && SomeOutputLacksData(report->verdict)
          ? ImageWithMoreData(counts, report->imageCount, used)
          : -1;

  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track)
    report->trackEntryOf[track] = -1;
  // Describing and counting the images moved the reader away from this one.
  if (image.Select(used)) {
    DescribeTracks(image, report);
    if (otherError == 0) otherError = image.ReadError();
  } else if (report->imageSelected && !report->images[used].headerUnread) {
    // Read at the start, its header cannot be read again.
    report->images[used].headerUnread = true;
    report->images[used].headerError = image.ReadError();
  }
  image.ClearReadError();

  for (int32_t index = 0; index < kPlanOutputCount; ++index) {
    DescribeOutput(report->salvage, report->salvage.outputs[index], &report->outputs[index]);
  }
  // An error met while reading the outputs takes precedence over one met while listing tracks.
  report->readError = salvageError != 0 ? salvageError : otherError;

  // The first failure of all: a header, from the first image on, then the
  // image used's records and data.
  ReadFailure& failure = report->readFailure;
  for (int32_t index = 0; index < report->imageCount; ++index) {
    if (report->images[index].headerUnread) {
      failure =
          ReadFailure{ReadFailureWhere::kImageHeader, index, report->images[index].headerError};
      break;
    }
  }
  if (failure.where == ReadFailureWhere::kNone && report->unreadHeader >= 0) {
    failure =
        ReadFailure{ReadFailureWhere::kImageHeader, report->unreadHeader, report->headerError};
  }
  if (failure.where == ReadFailureWhere::kNone && !report->imageSelected &&
      report->verdict.nothing == NothingWritten::kUnreadHeader) {
    failure = ReadFailure{ReadFailureWhere::kImageHeader, used, selectError};
  }
  if (failure.where == ReadFailureWhere::kNone && report->readError != 0) {
    failure = ReadFailure{ReadFailureWhere::kSectors, used, report->readError};
  }
  // Another image's sectors, read for its count (a header that failed is
  // noted on its image already).
  if (countError != 0 && !countFailedAtHeader) {
    // The image used comes first: an error from counting another image fills only what is still
    // empty, and is then reported under that other image's index.
    if (report->readError == 0) report->readError = countError;
    if (failure.where == ReadFailureWhere::kNone) {
      failure = ReadFailure{ReadFailureWhere::kSectors, countFailedImage, countError};
    }
  }
}
