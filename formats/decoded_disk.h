// A disk as the decoder of another format finds it, in the reader's own
// terms: for each track index its records in the order the track holds
// them, each with its ID as read and what a controller would have said of
// it, and its data. Written out as the bytes of a D88 file, which
// D88Image reads (OpenBytes) by every rule it reads a D88 file by, so that
// the salvage, the merge and every report are the same for every format.
#ifndef QUORLIN_FORMATS_DECODED_DISK_H_
#define QUORLIN_FORMATS_DECODED_DISK_H_

#include <cstddef>
#include <cstdint>

#include "d88/sector_marks.h"
#include "extract/growing.h"

namespace quorlin::formats {

// The media, density, deleted and status bytes a decoded record gets are
// named in d88/sector_marks.h.

/// Most tracks of a D88 image, and most bytes of data kept of one track:
/// a track past it is cut there, and said.
inline constexpr int32_t kTrackCount = 164;
inline constexpr size_t kMostTrackData = 64 * 1024;

enum class Encoding : uint8_t { kMfm, kFm };

/// How a track of a bit-cell or flux file was read: its encoding and the
/// controller's nominal data rate (250, 300 or 500 kbit/s), and of a flux
/// file the revolutions read and how many of them gave every sector of the
/// track as it was taken, its data's CRC holding.
struct TrackSource {
  bool read = false;  ///< the file holds the track, whatever it found
  Encoding encoding = Encoding::kMfm;
  int32_t kbitRate = 0;
  int32_t revolutions = 0;
  int32_t agreeing = 0;
};

/// Why the decode of a damaged file ended before its end.
enum class DecodeDamage : uint8_t {
  kNone,
  kEndsInHeader,       ///< the file ends inside its header
  kEndsInComment,      ///< ImageDisk: the file ends inside its comment
  kEndsInTrackHeader,  ///< the file ends inside a track's header
  kEndsInTrackMaps,    ///< ImageDisk: inside a track's maps
  kEndsInSectors,      ///< ImageDisk: inside a track's sector records
  kEndsInSectorData,   ///< ImageDisk: inside a sector's data
  kUnknownMode,        ///< ImageDisk: a track of an unknown mode
  kUnknownSectorSize,  ///< ImageDisk: a track of an unknown sector size
  kUnknownRecord,      ///< ImageDisk: a sector record of an unknown type
  kTrackListPastEnd,   ///< HFE: its track list lies past the end of the file
  kTrackPastEnd,       ///< HFE: a track lies past the end of the file
  kBadTrackHeader,     ///< SCP: a track's header lies past the end or is none
};

/// Where a decode of a damaged file ended, and why; all zero for a whole
/// file.
struct DecodeEnd {
  int64_t offset = -1;  ///< the byte it could not go past, or -1
  DecodeDamage why = DecodeDamage::kNone;
  int32_t tracksLeftOut = 0;   ///< tracks placed past the last index or twice
  int32_t tracksCut = 0;       ///< tracks of more data than a track keeps
  bool checksumFails = false;  ///< a file's checksum (SCP) that does not hold
};

/// One record: its ID as read (C, H, R, N), what the controller said of
/// it, and whether it has data (one without has none at all).
struct DecodedSector {
  uint8_t c = 0;
  uint8_t h = 0;
  uint8_t r = 0;
  uint8_t n = 0;
  uint8_t density = d88::kDoubleDensity;  ///< or d88::kSingleDensity
  uint8_t deleted = 0;                    ///< or d88::kDeletedData
  uint8_t status = d88::kStatusOk;
  /// A flux file's sector no revolution read with its data's CRC holding:
  /// the copies read of it (3 or more voted byte by byte, else the first
  /// taken); 0 for any other.
  uint8_t copies = 0;
};

class DecodedDisk {
 public:
  /// The media byte the D88 header gets.
  uint8_t media = d88::kMedia2D;

  /// Forgets every record and how each track was read; the media 2D.
  void Clear();

  /// Whether track `track` holds a record already.
  bool HasTrack(int32_t track) const;

  /// Adds a record to the end of track `track` (0 to kTrackCount - 1) with
  /// `size` bytes of data at `data` (none with `size` 0). False, adding
  /// nothing, for a track out of range or one whose data would pass
  /// kMostTrackData: the decoder says it.
  bool AddSector(int32_t track, const DecodedSector& sector, const uint8_t* data, size_t size);

  /// How track `track` was read (a default one for a track not read, or
  /// an index out of range), and sets it.
  TrackSource Source(int32_t track) const;
  void SetSource(int32_t track, const TrackSource& source);

  /// Every record, in the order added: `RecordCount` of them, record `i`
  /// on track `RecordTrack(i)`.
  int32_t RecordCount() const { return static_cast<int32_t>(records_.Size()); }
  int32_t RecordTrack(int32_t i) const { return records_[static_cast<size_t>(i)].track; }
  const DecodedSector& RecordSector(int32_t i) const {
    return records_[static_cast<size_t>(i)].sector;
  }

  /// Records on track `track`.
  int32_t SectorCount(int32_t track) const;

  /// The C most records of track `track` carry in their IDs, or -1 for a
  /// track with none.
  int32_t UsualC(int32_t track) const;

  /// Adds every record of `from`'s track `fromTrack`, in order, and how it
  /// was read, to the end
  /// of this disk's track `toTrack`; false where AddSector refused one.
  bool CopyTrack(const DecodedDisk& from, int32_t fromTrack, int32_t toTrack);

  /// The D88 file of these tracks, appended to `out`: a header of 688
  /// bytes (no name, not write-protected, `media`, the file's size, each
  /// present track's offset), then each track's records in order, the
  /// track's record count in each, the data's size in bytes.
  void WriteD88(Growing<uint8_t>* out) const;

 private:
  struct Record {
    int32_t track;
    DecodedSector sector;
    size_t data;  // where its data starts in data_
    size_t size;
  };
  Growing<Record> records_;
  Growing<uint8_t> data_;
  size_t trackData_[kTrackCount] = {};
  int32_t trackSectors_[kTrackCount] = {};
  TrackSource sources_[kTrackCount];
};

/// Places the tracks of `read`, each at index 2 × cylinder + head as read
/// (cylinders 0 to `cylinders` - 1), into `disk` by the step their IDs show:
/// 2 where most tracks past cylinder 0 carry half their cylinder in their
/// IDs (a 48-tpi disk read in a 96-tpi drive), then at 2 × (cylinder ÷ 2) +
/// head, a track whose IDs carry another C at the index it was read at;
/// the first track at an index keeps it; of a track read with no sector
/// on it only how it was read is kept, where the step puts it and no
/// track with sectors is. Counts in `*leftOut` the tracks
/// placed past the last index or twice, in `*cut` those too large; returns
/// the highest C of the IDs placed, or -1.
int32_t PlaceByStep(const DecodedDisk& read, int32_t cylinders, DecodedDisk* disk, int32_t* leftOut,
                    int32_t* cut);

}  // namespace quorlin::formats

#endif  // QUORLIN_FORMATS_DECODED_DISK_H_
