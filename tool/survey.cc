/*
 * Cuts a planned output into sector-sized slots, reads each from the image and records how many
 * bytes came, why any are lacking and which marks the sector carries. SurveyOutput drives this:
 * after each read Classify walks the track's records again to find the one behind the slot, and
 * FlagsOf then reads its marks. MarkSurveyedTracks and the two Describe functions work from
 * finished surveys or records and never touch the image. The record list and the byte buffer are
 * static, so surveys must not run at the same time.
 */
#include "tool/survey.h"

#include <cstdio>
#include <cstring>


namespace {

// Records looked at on one track; real tracks hold a few dozen at most.
constexpr int32_t kMaxRecords = 1024;

constexpr uint8_t kDeletedData = 0x10;
constexpr uint8_t kSingleDensity = 0x40;

bool IsDoubleDensityMedia(int32_t mediaType) {
  return mediaType == 0x00 || mediaType == 0x10 || mediaType == 0x20;
}

// Whether a listing of `count` records ended because the file did: it was
// not the last record's sector count that ended it, and no whole header
// fits after that record.
bool EndedByTheFile(const SectorRecordHeader* records, int32_t count, int64_t fileSize) {
  if (count == 0) return false;
  const SectorRecordHeader& last = records[count - 1];
  // The last record's own sector count was reached, so the listing is whole: with a count of 16,
  // that is 16 records listed.
  if (count - 1 == last.SectorCount() - 1) return false;
  const int64_t next = last.offset + D88Image::kSectorHeaderSize + last.DataSize();
  return next + D88Image::kSectorHeaderSize > fileSize;
}

// Follows the reader's walk along the records of the slot's track to the
// record it would read, and says why the slot got less than its size.
void Classify(D88Image& image, SlotSurvey* slot) {
  const int64_t start = image.TrackOffset(slot->track);
  if (start < 0) {
    slot->problem = SlotProblem::kTrackAbsent;
    return;
  }
  // A track that starts inside the file but has no room for one whole sector header counts as past
  // the end too.
  if (start + D88Image::kSectorHeaderSize > image.FileSize()) {
    slot->problem = SlotProblem::kTrackPastEnd;
    return;
  }
  static SectorRecordHeader records[kMaxRecords];
  const int32_t count = image.ReadTrackRecords(slot->track, records, kMaxRecords);
  for (int32_t i = 0; i < count; ++i) {
    const SectorRecordHeader& record = records[i];
    // As the walk does: a count of 0 ends it before the ID is compared.
    if (record.SectorCount() == 0) break;
    // The first record with the ID wins; a later duplicate on the track is not looked at.
    if (record.Id() == slot->id) {
      slot->found = true;
      slot->record = record;
      break;
    }
    // Each record's own count is held against its index, so a record at index 15 that states 16
    // sectors ends the walk.
    if (i == record.SectorCount() - 1) break;
  }
  // Tested only after the walk, so that a filled slot has its record as well and SurveyOutput can
  // still flag a deleted or damaged sector.
  if (slot->delivered >= slot->size) {
    slot->problem = SlotProblem::kNone;
  } else if (image.ReadError() != 0) {
    // Comes before the tests on the record, since after a failed read a missing ID proves nothing
    // about the track.
    slot->problem = SlotProblem::kUnreadable;
  } else if (!slot->found) {
    slot->problem = EndedByTheFile(records, count, image.FileSize()) ? SlotProblem::kCutOff
                                                                     : SlotProblem::kIdNotOnTrack;
  } else if (slot->record.DataSize() < slot->size) {
    slot->problem = SlotProblem::kShortData;
  } else {
    // The record promises enough data, yet fewer bytes came and no read failed: the file ends
    // inside the data.
    slot->problem = SlotProblem::kCutOff;
  }
}

}  // namespace

uint8_t FlagsOf(const SectorRecordHeader& record, int32_t mediaType) {
  uint8_t flags = 0;
  if (record.Status() != 0) flags |= kFlagStatus;
  if (record.DeletedMark() == kDeletedData) flags |= kFlagDeleted;
  // Single density is marked only where the media type implies double density; on other media it
  // is no oddity.
  if (record.Density() == kSingleDensity && IsDoubleDensityMedia(mediaType)) {
    flags |= kFlagSingleDensity;
  }
  return flags;
}

// Every output of the plan fits the survey's slots.
constexpr bool PlanFitsSlots() {
  for (const PlannedCut& cut : ExtractionPlan) {
    // The bound on n keeps the shift in range: 128 << 23 is 2^30, and one step more would overflow
    // int32_t. It must be tested before the shift below.
    if (cut.n < 0 || cut.n > 23 || cut.length < 0 || cut.length > kMaxSlots * 256) return false;
    const int32_t sectorSize = 128 << cut.n;
    // Rounds up, as a partial last sector takes a slot too. With n = 0, 8192 bytes pass the length
    // test but need 64 slots and fail here.
    if ((cut.length + sectorSize - 1) / sectorSize > kMaxSlots) return false;
  }
  return true;
}
static_assert(PlanFitsSlots(), "an output has more slots than a survey holds");

void SurveyOutput(D88Image& image, const PlannedCut& cut, OutputSurvey* survey) {
  // Slot by slot, as SalvageRun fills an output: each slot's sector read on
  // its own into a zeroed buffer.
  static uint8_t bytes[kMaxSlots * 256];
  const int32_t sectorSize = 128 << cut.n;
  // Only the pointer is kept, so the cut must outlive the survey.
  survey->cut = &cut;
  survey->slotCount = 0;
  survey->found = 0;
  // Clears what the survey before left, so that fillerByte is 0 when the first slot gets nothing.
  std::memset(bytes, 0, sizeof bytes);
  int32_t track = cut.track;
  SectorId id{cut.c, cut.h, cut.firstR, cut.n};
  for (int32_t at = 0; at < cut.length; at += sectorSize) {
    SlotSurvey& slot = survey->slots[survey->slotCount++];
    // A survey may be reused, and Classify sets found but never clears it.
    slot = SlotSurvey();
    slot.track = track;
    slot.id = id;
    // The last slot may be partial: 1000 bytes in sectors of 256 give slots of 256, 256, 256 and
    // 232.
    slot.size = cut.length - at < sectorSize ? cut.length - at : sectorSize;
    slot.delivered = image.ReadSector(track, id.c, id.h, id.r, id.n, bytes + at, slot.size);
    survey->found += slot.delivered;
    Classify(image, &slot);
    if (slot.found) slot.flags = FlagsOf(slot.record, image.MediaType());
    // Steps on even when the sector gave nothing, so one bad sector does not shift or end the
    // slots after it.
    image.NextSector(&track, &id);
  }

  // Only a complete output can be filler, as zeros left by missing sectors would pass for data; an
  // empty output is never filler.
  survey->filler = survey->found == cut.length && cut.length > 0;
  for (int32_t i = 1; survey->filler && i < cut.length; ++i) {
    survey->filler = bytes[i] == bytes[0];
  }
  survey->fillerByte = bytes[0];
}

// Entries are only ever set, so the caller clears the array first and can gather several calls in
// it.
void MarkSurveyedTracks(const OutputSurvey* surveys, int32_t count, bool* tracks) {
  for (int32_t output = 0; output < count; ++output) {
    for (int32_t i = 0; i < surveys[output].slotCount; ++i) {
      const int32_t track = surveys[output].slots[i].track;
      if (track >= 0 && track < D88Image::kTrackCount) tracks[track] = true;
    }
  }
}

void DescribeProblem(const SlotSurvey& slot, char* text, int32_t size) {
  const size_t room = static_cast<size_t>(size);
  switch (slot.problem) {
    case SlotProblem::kNone: std::snprintf(text, room, "complete"); return;
    case SlotProblem::kTrackAbsent: std::snprintf(text, room, "track absent"); return;
    case SlotProblem::kTrackPastEnd:
      std::snprintf(text, room, "track starts past the end of the file");
      return;
    case SlotProblem::kIdNotOnTrack: std::snprintf(text, room, "ID not on the track"); return;
    case SlotProblem::kShortData:
      std::snprintf(text, room, "data size %d below %d", static_cast<int>(slot.record.DataSize()),
                    static_cast<int>(slot.size));
      return;
    case SlotProblem::kCutOff:
      std::snprintf(text, room, "cut off by the end of the file (%d of %d bytes)",
                    static_cast<int>(slot.delivered), static_cast<int>(slot.size));
      return;
    case SlotProblem::kUnreadable: std::snprintf(text, room, "the system failed a read"); return;
  }
}

void DescribeFlags(const SectorRecordHeader& record, uint8_t flags, char* text, int32_t size) {
  const size_t room = static_cast<size_t>(size);
  // Leaves an empty text when no flag is set; size must be at least 1.
  text[0] = '\0';
  auto add = [&](const char* part) {
    const size_t used = std::strlen(text);
    // The text always ends within its room, so the subtraction cannot wrap; a part that does not
    // fit is cut short.
    std::snprintf(text + used, room - used, "%s%s", used ? ", " : "", part);
  };
  if (flags & kFlagStatus) {
    char status[48];
    const char* meaning = "read error";
    switch (record.Status()) {
      case 0xA0: meaning = "ID CRC error"; break;
      case 0xB0: meaning = "data CRC error"; break;
      case 0xE0: meaning = "no address mark"; break;
      case 0xF0: meaning = "no data mark"; break;
      default: break;
    }
    std::snprintf(status, sizeof status, "%s (status 0x%02X)", meaning, record.Status());
    add(status);
  }
  if (flags & kFlagDeleted) add("deleted data");
  if (flags & kFlagSingleDensity) add("single density");
}
