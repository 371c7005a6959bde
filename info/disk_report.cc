#include "info/disk_report.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "d88/sector_marks.h"
#include "extract/sector_notes.h"
#include "platform/files.h"

namespace quorlin {

namespace {

// Counts the IDs of one track's walk, to note each duplicate once, in time
// that grows with the walk: an open-addressing table, cleared per track.
class IdCounter {
 public:
  // Forgets every count, for a track of `records` records: only the part
  // of the table they use is cleared.
  void Clear(int32_t records) {
    bits_ = 1;
    while ((1 << bits_) < 2 * records) ++bits_;
    for (int32_t i = 0; i < 1 << bits_; ++i) slots_[i].count = 0;
  }
  // How many times `id` was counted, this time included.
  int32_t Count(const quorlin::SectorId& id) {
    const uint32_t key =
        static_cast<uint32_t>(id.c & 0xFF) << 24 | static_cast<uint32_t>(id.h & 0xFF) << 16 |
        static_cast<uint32_t>(id.r & 0xFF) << 8 | static_cast<uint32_t>(id.n & 0xFF);
    const uint32_t mask = (1u << bits_) - 1;
    uint32_t at = (key * 2654435761u) >> (32 - bits_);
    while (slots_[at].count != 0 && slots_[at].key != key) at = (at + 1) & mask;
    slots_[at].key = key;
    return ++slots_[at].count;
  }

 private:
  // Twice the longest walk listed: the table never fills.
  static constexpr int32_t kBits = 11;
  static constexpr int32_t kSlots = 1 << kBits;
  static_assert(kSlots >= 2 * kMaxListedRecords, "the table must stay half empty");
  // Cleared by Clear(): a slot's key counts only while its count is not 0.
  struct Slot {
    uint32_t key;
    int32_t count;
  };
  Slot slots_[kSlots];
  int32_t bits_ = kBits;
};

// A disk name is shown decoded only when all of it decodes as code page 932
// and the text would drive no terminal: no C0 or C1 control, no DEL.
bool DecodeName(const char* name, char* decoded) {
  if (!quorlin::platform::DecodeCp932(name, std::strlen(name), decoded,
                                      quorlin::platform::kDecodedNameSize)) {
    return false;
  }
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(decoded); *p; ++p) {
    const bool c1 = *p == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
    if (*p < 0x20 || *p == 0x7F || c1) {
      decoded[0] = '\0';
      return false;
    }
  }
  return true;
}

void DescribeImages(quorlin::D88Image& image, DiskReport* report) {
  report->imageCount = image.ImageCount();
  for (int32_t index = 0; index < report->imageCount; ++index) {
    ImageEntry& entry = report->images[index];
    entry = ImageEntry();
    entry.offset = image.ImageOffset(index);
    image.ClearReadError();
    if (!image.Select(index)) {
      entry.headerUnread = true;
      entry.headerError = image.ReadError();
      continue;
    }
    entry.size = image.ImageSize();
    entry.mediaType = image.MediaType();
    entry.writeProtect = image.WriteProtect();
    entry.writeProtected = entry.writeProtect == quorlin::d88::kWriteProtected;
    std::memcpy(entry.name, image.DiskName(), sizeof entry.name - 1);
    entry.nameDecoded = DecodeName(entry.name, entry.decodedName);
    const int64_t size = entry.size;
    if (size < quorlin::D88Image::kHeaderSize) {
      entry.note = ImageNoteKind::kBelowHeader;
    } else if (entry.offset + size > image.FileSize()) {
      entry.note = ImageNoteKind::kPastEnd;
      entry.cutShortBy = entry.offset + size - image.FileSize();
    }
  }
}

// Collects the IDs of one kind of note on a track.
void AddToNote(TrackNote* note, const quorlin::SectorId& id) {
  if (note->count < kIdsPerNote) note->shown[note->count] = id;
  ++note->count;
}

// Where the records of the first image end, at the furthest.
struct TrackExtent {
  int64_t end = 0;
  int32_t track = -1;
};

// Notes on one track from its whole walk.
void DescribeTrack(TrackEntry* entry, TrackExtent* extent, IdCounter* idCounter) {
  const int32_t c = entry->c;
  const int32_t h = entry->h;
  constexpr int32_t kKinds = static_cast<int32_t>(TrackNoteKind::kListingStopped);
  TrackNote notes[kKinds];
  for (int32_t kind = 0; kind < kKinds; ++kind) notes[kind].kind = static_cast<TrackNoteKind>(kind);
  auto add = [&notes](TrackNoteKind kind, const quorlin::SectorId& id) {
    AddToNote(&notes[static_cast<int32_t>(kind)], id);
  };
  const int32_t count = entry->recordCount;
  idCounter->Clear(count);
  for (int32_t i = 0; i < count; ++i) {
    const quorlin::SectorRecordHeader& record = entry->Record(i);
    const quorlin::SectorId id = record.Id();
    if (id.c != c || id.h != h) add(TrackNoteKind::kWrongPlace, id);
    // Each duplicated ID is noted once, at its second record.
    if (idCounter->Count(id) == 2) add(TrackNoteKind::kDuplicate, id);
    if (id.r < kPlanFirstSector || id.r > kPlanLastSector) {
      add(TrackNoteKind::kOutsideRange, id);
      ++entry->outsideR;
    } else {
      entry->presentR = static_cast<uint16_t>(entry->presentR | 1u << (id.r - kPlanFirstSector));
    }
    if (entry->planTrack && id.n != 1) add(TrackNoteKind::kOtherSize, id);
    if (!quorlin::D88Image::HasStandardDataSize(record)) add(TrackNoteKind::kOtherDataSize, id);
    if (record.dataInFile < record.DataSize()) add(TrackNoteKind::kCutOff, id);
    if (entry->planTrack) {
      const uint8_t flags = entry->Facts(i).flags;
      if (flags & kFlagStatus) add(TrackNoteKind::kStatus, id);
      if (flags & kFlagDeleted) add(TrackNoteKind::kDeleted, id);
      if (flags & kFlagSingleDensity) add(TrackNoteKind::kSingleDensity, id);
    }
    const int64_t end = quorlin::D88Image::RecordEnd(record);
    if (end > extent->end) *extent = TrackExtent{end, entry->track};
  }
  entry->noteCount = 0;
  for (TrackNote& note : notes) {
    if (note.count > 0) entry->notes[entry->noteCount++] = note;
  }
  if (count == kMaxListedRecords) {
    TrackNote& note = entry->notes[entry->noteCount++];
    note = TrackNote();
    note.kind = TrackNoteKind::kListingStopped;
    note.count = count;
  }
}

// The walks of the tracks' listings, after the walks of the salvage.
struct Listings {
  DiskReport* report = nullptr;
  int32_t mediaType = 0;
  int32_t pooled = 0;                                   // records in the room's pool
  int32_t firstWalk = 0;                                // of the listing walks
  int32_t trackOfWalk[quorlin::D88Image::kTrackCount];  // by listing walk
  int32_t entryOfWalk[quorlin::D88Image::kTrackCount];  // in report->tracks, or -1
  int32_t walkOfEntry[quorlin::D88Image::kTrackCount];  // of report->tracks, when listed
};

void ListRecord(void* context, int32_t walk, int32_t index,
                const quorlin::SectorRecordHeader& record, int32_t firstWalk, int32_t firstIndex) {
  Listings& all = *static_cast<Listings*>(context);
  const int32_t mine = walk - all.firstWalk;
  TrackEntry& entry = all.report->tracks[all.entryOfWalk[mine]];
  DiskReportRoom& room = *all.report->room;
  const size_t at =
      static_cast<size_t>(all.trackOfWalk[mine]) * kMaxListedRecords + static_cast<size_t>(index);
  if (firstWalk == walk) {
    // Each walk lists at most kMaxListedRecords: the pool never fills.
    const int32_t pooled = all.pooled++;
    room.recordPool()[pooled] = record;
    room.recordFacts()[pooled] = FactsOf(record, all.mediaType);
    room.places[at] = pooled;
    return;
  }
  // The walk that lists it first sets its place (before or after this).
  room.places[at] = ~static_cast<int32_t>(
      static_cast<size_t>(all.trackOfWalk[firstWalk - all.firstWalk]) * kMaxListedRecords +
      static_cast<size_t>(firstIndex));
  if (entry.sharedCount++ == 0) {
    entry.sharedTrack = all.trackOfWalk[firstWalk - all.firstWalk];
    entry.sharedIndex = firstIndex;
  }
}

// Makes a listing walk for every present track of the current image,
// after the `walkCount` walks already in `walks`, in track order, so that a
// record is listed under the lowest track whose walk reaches it. Returns
// the number of walks.
int32_t PrepareTracks(quorlin::D88Image& image, DiskReport* report, Listings* listings,
                      int32_t walkCount) {
  quorlin::ChainWalk* walks = report->walks;
  listings->report = report;
  listings->mediaType = image.MediaType();
  listings->pooled = 0;
  listings->firstWalk = walkCount;
  int32_t count = 0;
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    const int64_t start = image.TrackOffset(track);
    if (start < 0) continue;
    TrackEntry& entry = report->tracks[report->trackCount];
    entry = TrackEntry();
    entry.track = track;
    entry.c = quorlin::D88Image::TrackCylinder(track);
    entry.h = quorlin::D88Image::TrackHead(track);
    entry.start = start;
    entry.planTrack = kPlanReadsTrack.read[track];
    entry.pool = report->room->recordPool();
    entry.poolFacts = report->room->recordFacts();
    entry.allPlaces = report->room->places;
    entry.places = report->room->places + static_cast<size_t>(track) * kMaxListedRecords;
    if (image.TrackStartsPastEnd(track)) {
      entry.pastEnd = true;
    } else {
      quorlin::ChainWalk& walk = walks[walkCount + count];
      walk = quorlin::ChainWalk();
      walk.start = start;
      walk.listing = true;
      walk.maxRecords = kMaxListedRecords;
      walk.visit = ListRecord;
      walk.context = listings;
      listings->trackOfWalk[count] = track;
      listings->entryOfWalk[count] = report->trackCount;
      listings->walkOfEntry[report->trackCount] = walkCount + count;
      ++count;
    }
    ++report->trackCount;
  }
  return walkCount + count;
}

// Works out every track's notes from its whole walk, once the sweep is done.
void FinishTracks(quorlin::D88Image& image, DiskReport* report, const Listings& listings) {
  const quorlin::ChainWalk* walks = report->walks;
  TrackExtent extent;
  IdCounter idCounter;
  int32_t kept = 0;
  for (int32_t i = 0; i < report->trackCount; ++i) {
    // In place: a track whose listing failed leaves a gap the rest close.
    TrackEntry& entry = report->tracks[i];
    if (!entry.pastEnd) {
      entry.recordCount = walks[listings.walkOfEntry[i]].listed;
      if (entry.recordCount == 0) continue;  // a listing the system failed
      DescribeTrack(&entry, &extent, &idCounter);
    }
    if (kept != i) report->tracks[kept] = entry;
    report->trackEntryOf[report->tracks[kept].track] = kept;
    ++kept;
  }
  report->trackCount = kept;
  const int64_t imageEnd = image.ImageOffset(report->image) + image.ImageSize();
  if (extent.end > imageEnd) {
    report->pastSizeTrack = extent.track;
    report->pastSizeEnd = extent.end;
    report->intoNextImage = image.ImageCount() > report->image + 1;
  }
}

void DescribeOutput(const PlanSalvage& salvage, const SalvagedOutput& output, OutputEntry* entry) {
  *entry = OutputEntry();
  entry->output = &output;
  entry->complete = output.found >= output.cut->length;
  const SalvagedSlot* slots = salvage.SlotsOf(output);
  // Problems first, then what the dump flagged, each run of slots in one note.
  for (const NoteKind kind : {NoteKind::kProblem, NoteKind::kFlags}) {
    for (int32_t i = 0; i < output.slotCount; ++i) {
      const bool noted =
          kind == NoteKind::kProblem ? slots[i].problem != SlotProblem::kNone : slots[i].flags != 0;
      if (!noted) continue;
      const int32_t last = LastOfNote(slots, output.slotCount, i, kind);
      AddOutputNote(entry, kind, i, last);
      i = last;
    }
  }
  if (output.filler) AddOutputNote(entry, NoteKind::kFiller, 0, output.slotCount - 1);
}

}  // namespace

void AddOutputNote(OutputEntry* entry, NoteKind kind, int32_t first, int32_t last) {
  if (entry->noteCount >= kMaxOutputNotes) return;  // never, by the plan's sizes
  OutputNote& note = entry->notes[entry->noteCount++];
  note.kind = kind;
  note.firstSlot = first;
  note.lastSlot = last;
}

const PlanSalvage* ReadForReport(quorlin::D88Image& image, const char* path,
                                 const ImageChoice& choice, SystemError selectError,
                                 uint8_t* transferBuffer, DiskReport* report) {
  report->path = path;
  report->fileSize = image.FileSize();
  report->image = choice.image;
  report->trackCount = 0;
  report->pastSizeTrack = -1;
  report->pastSizeEnd = 0;
  report->intoNextImage = false;
  report->unreadHeader = choice.unreadHeader;
  report->headerError = image.HeaderError();
  report->readFailure = ReadFailure();
  report->imageSelected = choice.selected;
  report->selectError = selectError;
  image.ClearReadError();

  // The outputs and every track's listing in one pass over the file; without
  // a current image every track is absent, and nothing is found.
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track)
    report->trackEntryOf[track] = -1;
  quorlin::ChainWalk* walks = report->walks;
  Listings listings;
  PrepareSalvage(image, transferBuffer, &report->salvage);
  int32_t walkCount = report->salvage.walkCount;
  for (int32_t w = 0; w < walkCount; ++w) walks[w] = report->salvage.walks[w];
  if (report->imageSelected) walkCount = PrepareTracks(image, report, &listings, walkCount);
  image.Sweep(walks, walkCount);
  // Failures come back with the walks: the first listing a read ended.
  int32_t listingError = 0;
  for (int32_t w = report->salvage.walkCount; w < walkCount && listingError == 0; ++w) {
    if (walks[w].readFailed) listingError = walks[w].error;
  }
  FinishSalvage(&report->salvage);
  if (report->imageSelected) FinishTracks(image, report, listings);
  const int32_t salvageError = report->salvage.readError;
  report->readError = salvageError != 0 ? salvageError : listingError;
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    report->planTrack[track] = kPlanReadsTrack.read[track];
  }
  // A header that cannot be read again is noted on its image.
  DescribeImages(image, report);
  image.ClearReadError();
  return report->imageSelected ? &report->salvage : nullptr;
}

void FinishReport(const RunVerdict& verdict, const ImageCounts& counts, DiskReport* report) {
  report->verdict = verdict;
  report->showsOutputs = ShowsOutputs(report->verdict);
  const int32_t used = report->image;
  for (int32_t index = 0; index < report->imageCount; ++index) {
    report->images[index].outputsWithData = counts.counts[index];
  }
  report->imageWithMoreData =
      report->imageSelected && report->imageCount > 1 && SomeOutputLacksData(report->verdict)
          ? ImageWithMoreData(counts.counts, report->imageCount, used)
          : -1;

  for (int32_t index = 0; index < kPlanOutputCount; ++index) {
    DescribeOutput(report->salvage, report->salvage.outputs[index], &report->outputs[index]);
  }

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
    failure = ReadFailure{ReadFailureWhere::kImageHeader, used, report->selectError};
  }
  if (failure.where == ReadFailureWhere::kNone && report->readError != 0) {
    failure = ReadFailure{ReadFailureWhere::kSectors, used, report->readError};
  }
  // Another image's sectors, read for its count (a header that failed is
  // noted on its image already).
  if (counts.error != 0 && !counts.atHeader) {
    if (report->readError == 0) report->readError = counts.error;
    if (failure.where == ReadFailureWhere::kNone) {
      failure = ReadFailure{ReadFailureWhere::kSectors, counts.failedImage, counts.error};
    }
  }
}

}  // namespace quorlin
