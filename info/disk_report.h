// What d88info reports on one D88 file, worked out before anything is
// printed: the file, its images, the tracks of the image used, what quorlin
// would find for each of its outputs, what it would do with the file, and
// how many outputs every image holds data for.
// The plain report, the map, the JSON document and the browser page all
// print this one model.
#ifndef QUORLIN_INFO_DISK_REPORT_H_
#define QUORLIN_INFO_DISK_REPORT_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "extract/salvage.h"
#include "extract/sector_notes.h"
#include "extract/verdict.h"
#include "formats/dump.h"
#include "platform/files.h"

namespace quorlin {

/// What is odd about an image's size field.
enum class ImageNoteKind : uint8_t {
  kNone,
  kBelowHeader,  ///< below the header: no image after it is looked for
  kPastEnd,      ///< it runs past the end of the file
};

/// One image of the file.
struct ImageEntry {
  int64_t offset = 0;
  int32_t size = 0;             ///< the size field, header included
  int32_t mediaType = 0;        ///< header byte 0x1B
  int32_t writeProtect = 0;     ///< header byte 0x1A
  bool writeProtected = false;  ///< it says the disk was write-protected
  char name[17] = {};           ///< the disk name's bytes, at most 16
  /// The name decoded from code page 932 as UTF-8, when all of it decodes
  /// and holds no control character or DEL; else empty and false.
  bool nameDecoded = false;
  char decodedName[quorlin::platform::kDecodedNameSize] = {};
  ImageNoteKind note = ImageNoteKind::kNone;
  int64_t cutShortBy = 0;       ///< for kPastEnd: the bytes the file lacks
  int32_t outputsWithData = 0;  ///< outputs complete and holding data, cut from this image
  /// Its header, read by the scan, could not be read again: nothing of it
  /// but its offset is known. `headerError` says why (0: it came short).
  bool headerUnread = false;
  int32_t headerError = 0;
};

/// Where the first read the system failed was.
enum class ReadFailureWhere : uint8_t {
  kNone,
  kImageHeader,  ///< the header of an image
  kSectors,      ///< the records and data of the image used
};

struct ReadFailure {
  ReadFailureWhere where = ReadFailureWhere::kNone;
  int32_t image = 0;  ///< the image it belongs to
  int32_t error = 0;  ///< the system's error
};

/// What a note on a track is about.
enum class TrackNoteKind : uint8_t {
  kWrongPlace,      ///< C/H not those of the track
  kDuplicate,       ///< an ID seen before on the track
  kOutsideRange,    ///< R outside the plan's range
  kOtherSize,       ///< N other than 1 on a track quorlin reads
  kOtherDataSize,   ///< data size other than 128 << N
  kCutOff,          ///< data cut off by the end of the file
  kStatus,          ///< status other than 0x00
  kDeleted,         ///< deleted-data mark
  kSingleDensity,   ///< single density on a double-density disk
  kListingStopped,  ///< the listing reached its limit of records
};

/// IDs shown in one track note before the rest are only counted.
inline constexpr int32_t kIdsPerNote = 6;

struct TrackNote {
  TrackNoteKind kind = TrackNoteKind::kWrongPlace;
  int32_t count = 0;                     ///< records of this kind on the track
  quorlin::SectorId shown[kIdsPerNote];  ///< the first of them
};

/// Records listed per track; real tracks hold a few dozen at most.
inline constexpr int32_t kMaxListedRecords = 1024;

/// One present track of the image used.
struct TrackEntry {
  int32_t track = 0;
  int32_t c = 0;
  int32_t h = 0;
  int64_t start = 0;       ///< file offset of its first record
  bool pastEnd = false;    ///< no whole record header fits at `start`
  bool planTrack = false;  ///< quorlin reads from it
  /// Record `i` of its walk (0 to `recordCount` - 1), in disk order, and
  /// its header decoded. A record some lower track's walk lists too is
  /// `Shared`: it is listed there, and only counted here.
  const quorlin::SectorRecordHeader& Record(int32_t i) const { return pool[PoolIndex(i)]; }
  const RecordFacts& Facts(int32_t i) const { return poolFacts[PoolIndex(i)]; }
  bool Shared(int32_t i) const { return places[i] < 0; }
  int32_t recordCount = 0;
  int32_t sharedCount = 0;   ///< records listed under lower tracks
  int32_t sharedTrack = -1;  ///< the lower track that lists the first of them, or -1
  int32_t sharedIndex = -1;  ///< and that record's place in its walk, from 0
  uint16_t presentR = 0;     ///< bit R-1 for every R 1..16 a record of the walk carries
  int32_t outsideR = 0;      ///< records of the walk with an R outside 1..16
  int32_t noteCount = 0;
  TrackNote notes[10];

  // Where the report's room keeps the walk: each record once, where the
  // first walk to list it put it in `pool`, so that a file whose tracks all
  // list the same records costs their count, not the tracks' times it.
  // `places[i]` is record i's index in `pool`, or for a shared record ~ its
  // place in `allPlaces`, which the walk that lists it first set.
  const quorlin::SectorRecordHeader* pool = nullptr;
  const RecordFacts* poolFacts = nullptr;
  const int32_t* places = nullptr;
  const int32_t* allPlaces = nullptr;
  int32_t PoolIndex(int32_t i) const { return places[i] >= 0 ? places[i] : allPlaces[~places[i]]; }
};

/// What a note on an output is about.

struct OutputNote {
  NoteKind kind = NoteKind::kProblem;
  int32_t firstSlot = 0;  ///< the slots of the output it is about
  int32_t lastSlot = 0;
};

/// Notes on one output: a run of slots shares one note, so an output has
/// at most two per slot (what it lacks, what the dump flagged; of a merge,
/// one label) and one more (its filler).
inline constexpr int32_t kMaxOutputNotes = 2 * kPlanMostSectorsOfAnOutput + 1;

struct OutputEntry {
  const SalvagedOutput* output = nullptr;  ///< its slots are in the salvage
  bool complete = false;
  int32_t noteCount = 0;
  OutputNote notes[kMaxOutputNotes];
};

/// Adds to `entry` a note of `kind` on its slots `first` to `last`.
void AddOutputNote(OutputEntry* entry, NoteKind kind, int32_t first, int32_t last);

/// Everything d88info reports on one file.
struct DiskReport {
  const char* path = nullptr;  ///< as given, bytes as they are
  /// A dump of another format: what it was decoded from and how (its
  /// records are what the report shows); null for a D88 file.
  const formats::DecodedDump* decoded = nullptr;
  int64_t fileSize = 0;
  int32_t imageCount = 0;
  ImageEntry images[quorlin::D88Image::kMaxImages];
  int32_t image = 0;           ///< the image used
  bool imageSelected = false;  ///< it could be made current

  int32_t trackCount = 0;  ///< present tracks of the image used, in index order
  TrackEntry tracks[quorlin::D88Image::kTrackCount];
  int32_t trackEntryOf[quorlin::D88Image::kTrackCount] = {};  ///< index in `tracks`, or -1

  /// The track whose records run on furthest past the image's size field,
  /// or -1 when none does; where they end; and whether they reach into the
  /// next image.
  int32_t pastSizeTrack = -1;
  int64_t pastSizeEnd = 0;
  bool intoNextImage = false;

  PlanSalvage salvage;
  OutputEntry outputs[kPlanOutputCount];
  RunVerdict verdict;
  /// The 24 outputs are shown: quorlin would write them, or the file is
  /// a disk of filler (ShowsOutputs).
  bool showsOutputs = false;
  /// The tracks quorlin reads (PlanReadsTrack), by index.
  bool planTrack[quorlin::D88Image::kTrackCount] = {};
  /// The image quorlin's last line would point to, or -1.
  int32_t imageWithMoreData = -1;

  /// The first read of the records and data the system failed, or 0.
  int32_t readError = 0;
  /// The image whose header the scan could not read (the scan ended
  /// there), or -1; `headerError` says why.
  int32_t unreadHeader = -1;
  int32_t headerError = 0;
  /// The read the system failed when the image used was made current, or 0.
  int32_t selectError = 0;
  ReadFailure readFailure;  ///< the first failed read of all

  /// For the report of a merge of several dumps, the merge (each dump's
  /// own report and how each sector was decided); nullptr for one file.
  const struct MergeReport* merge = nullptr;

  // The walks of one sweep, and the room the report is worked out in,
  // which the caller gives it.
  quorlin::ChainWalk walks[kPlanTrackCount + quorlin::D88Image::kTrackCount];
  struct DiskReportRoom* room = nullptr;
};

/// Room for a report, for zero-filled static storage that is never filled
/// at start: every track's walk cut at its limit (each record once, and
/// decoded, with where each walk's records are), and every other image's
/// outputs for their counts (about 12 MB in all, of which a report touches
/// what its records need).
struct DiskReportRoom {
  static constexpr size_t kRecords =
      static_cast<size_t>(quorlin::D88Image::kTrackCount) * kMaxListedRecords;
  // Plain bytes, so that the room is trivial: every record is written
  // before it is read.
  alignas(quorlin::SectorRecordHeader) unsigned char pool[kRecords *
                                                          sizeof(quorlin::SectorRecordHeader)];
  alignas(RecordFacts) unsigned char facts[kRecords * sizeof(RecordFacts)];
  int32_t places[kRecords];  // by track, kMaxListedRecords each
  ImageCountStorage counting;

  quorlin::SectorRecordHeader* recordPool() {
    return reinterpret_cast<quorlin::SectorRecordHeader*>(pool);
  }
  RecordFacts* recordFacts() { return reinterpret_cast<RecordFacts*>(facts); }
};

/// Reads, for the report, image `choice.image` of the open file of `image`
/// (named `path`), which the run made current when `choice.selected` (the
/// read the system failed then in `selectError`): every output of the plan
/// into `transferBuffer` (kPlanBytes bytes) and every track's listing, in
/// one sweep of the file, and every image's header. Returns the salvage the
/// run decides from, or nullptr with no image current. The report keeps
/// pointers into `transferBuffer` and works in `report->room`, which must
/// be set: one report at a time. Changes the current image.
const PlanSalvage* ReadForReport(quorlin::D88Image& image, const char* path,
                                 const ImageChoice& choice, SystemError selectError,
                                 uint8_t* transferBuffer, DiskReport* report);

/// Finishes the report read by ReadForReport with the run's `verdict` and
/// every image's count of outputs with data (`counts`): the image to point
/// to, each output's notes and the first failed read of all.
void FinishReport(const RunVerdict& verdict, const ImageCounts& counts, DiskReport* report);

}  // namespace quorlin

#endif  // QUORLIN_INFO_DISK_REPORT_H_
