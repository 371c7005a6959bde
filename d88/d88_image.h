// Read access to the disk images stored in a D88 file.
#ifndef QUORLIN_D88_D88_IMAGE_H_
#define QUORLIN_D88_D88_IMAGE_H_

#include <cstdint>

namespace quorlin {

/// An error number of the system (errno, or Windows' GetLastError); 0 is no
/// error.
using SystemError = int32_t;

/// Which file a name or an open file leads to, as the system numbers it:
/// two equal identities are the same file, by whatever name or hard link.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId& other) const {
    return volume == other.volume && index == other.index;
  }
};

/// The four ID bytes of a sector as a floppy controller numbers them:
/// cylinder, head, record (the sector number) and size code (the sector
/// holds 128 << n bytes). The reader compares each with a stored byte read
/// as 0..255, so a value outside 0..255 matches nothing.
struct SectorId {
  int32_t c = 0;
  int32_t h = 0;
  int32_t r = 0;
  int32_t n = 0;

  bool operator==(const SectorId& other) const {
    return c == other.c && h == other.h && r == other.r && n == other.n;
  }
  bool operator!=(const SectorId& other) const { return !(*this == other); }
};

/// One sector record's 16-byte header as the file stores it, where it lies,
/// and how much of its data the file holds.
struct SectorRecordHeader {
  int64_t offset = 0;      ///< file offset of the header
  uint8_t bytes[16] = {};  ///< the header as stored
  int32_t dataInFile = 0;  ///< the data size, or fewer where the file ends

  SectorId Id() const { return {bytes[0], bytes[1], bytes[2], bytes[3]}; }
  int32_t SectorCount() const { return bytes[4] | bytes[5] << 8; }
  int32_t DataSize() const { return bytes[14] | bytes[15] << 8; }
  /// Byte 6: 0x00 double density, 0x40 single density.
  uint8_t Density() const { return bytes[6]; }
  /// Byte 7: 0x10 when the sector carries a deleted-data mark.
  uint8_t DeletedMark() const { return bytes[7]; }
  /// Byte 8: the controller's status when the disk was read, 0x00 when it
  /// read cleanly.
  uint8_t Status() const { return bytes[8]; }
};

/// What a lookup of one sector ID found on a track.
enum class SectorLookupResult : uint8_t {
  kFound,           ///< the walk met the ID: the record is the one ReadSector reads
  kTrackAbsent,     ///< the track table has no usable entry (TrackOffset is -1)
  kTrackPastEnd,    ///< no whole record header fits where the track starts
  kNotOnTrack,      ///< the walk ended by the sector counts without meeting the ID
  kEndedByTheFile,  ///< the file ended before the walk did
  kReadFailed,      ///< the system failed a read (ReadError tells which)
};

/// One sector to look for on a track, and what the walk found for it.
struct SectorLookup {
  SectorId id;                                                   ///< in: the ID to look for
  SectorLookupResult result = SectorLookupResult::kTrackAbsent;  ///< out
  SectorRecordHeader record;  ///< out: the record found, when kFound
  /// For `Sweep`: where the data of the record found goes (nullptr for
  /// none), how many bytes of it are wanted, and what `ReadRecordData`
  /// gave for them (-1 when the system failed the read).
  uint8_t* data = nullptr;
  int32_t dataWanted = 0;
  int32_t dataGot = 0;
  /// For `Sweep`, with `data` null: `digest` asks what a copy would give
  /// without a copy: for a record found, `dataGot` as for one, `firstByte`
  /// the first of those bytes and `oneValue` whether every one of them
  /// equals it (false and 0 for none).
  bool digest = false;
  bool oneValue = false;
  uint8_t firstByte = 0;
  /// out: the system's error for kReadFailed (and, for `Sweep`, a
  /// `dataGot` of -1); 0 otherwise.
  SystemError error = 0;
};

/// Called by `Sweep` for each record a listing walk lists, in walk order:
/// `walk` is its index among the walks, `index` the record's place in its
/// listing, and `firstWalk` and `firstIndex` those of the listing walk of
/// the lowest index that lists the same record (the walk itself when none
/// before it does).
using ListedRecordVisitor = void (*)(void* context, int32_t walk, int32_t index,
                                     const SectorRecordHeader& record, int32_t firstWalk,
                                     int32_t firstIndex);

/// One walk along a chain of records for `D88Image::Sweep`: the lookups of
/// `FindSectors`, or the listing of `ReadTrackRecords`, from a file offset.
struct ChainWalk {
  /// in: the file offset of the first record (`TrackOffset` of the track on
  /// its image), or -1 for an absent track.
  int64_t start = -1;
  /// in: lookups, with `FindSectors`'s rules; each found record's data is
  /// copied as the lookup asks.
  SectorLookup* lookups = nullptr;
  int32_t lookupCount = 0;
  /// in: a listing of at most `maxRecords` records, with `ReadTrackRecords`'s
  /// rules, handed to `visit` one by one.
  bool listing = false;
  int32_t maxRecords = 0;
  ListedRecordVisitor visit = nullptr;
  void* context = nullptr;
  /// out: the records the listing gave; whether a failed read ended it,
  /// and the system's error for it.
  int32_t listed = 0;
  bool readFailed = false;
  SystemError error = 0;
};

/// Reads the disk images of one D88 file by sector ID.
///
/// A D88 file holds up to 64 images back to back. `Open` finds them, `Select`
/// makes one current, and the reads find sectors of the current image by
/// their ID (C, H, R, N) on a track index 0..163. Every failure is a result:
/// false from `Open` and `Select`, 0 or a short count from a read. Nothing is
/// printed, and nothing outside the file is ever read. A read the system
/// fails is not taken for the end of the file: `ReadError` tells of it.
///
/// The instance owns its open file and closes it when destroyed; it is not
/// copyable. It keeps the last 64 KiB it read of the file, so a file that
/// changes while it is open may be seen as it was. One instance is not to be
/// shared between threads.
class D88Image {
 public:
  static constexpr int32_t kMaxImages = 64;
  static constexpr int32_t kTrackCount = 164;
  static constexpr int32_t kHeaderSize = 0x2B0;
  static constexpr int32_t kSectorHeaderSize = 16;

  // --- The format's geometry: the one place its rules are written ---------

  /// The cylinder and head of track index `track` (0..163) of a
  /// double-sided disk: track / 2 and track % 2.
  static constexpr int32_t TrackCylinder(int32_t track) { return track / 2; }
  static constexpr int32_t TrackHead(int32_t track) { return track % 2; }

  /// The length of a sector of size code `n`, 128 << n, for the codes whose
  /// length a 32-bit count holds (0..23); 0 for any other.
  static constexpr int32_t SectorLength(int32_t n) { return n >= 0 && n <= 23 ? 128 << n : 0; }

  /// Whether `record`'s data size is the standard one for its N: 128 << N,
  /// with N one of the codes a controller uses (0..7).
  static bool HasStandardDataSize(const SectorRecordHeader& record) {
    return record.Id().n <= 7 && record.DataSize() == 128 << record.Id().n;
  }

  /// Where `record` ends: the offset at which the record after it starts.
  static int64_t RecordEnd(const SectorRecordHeader& record) {
    return record.offset + kSectorHeaderSize + record.DataSize();
  }

  /// Whether track `track` of the current image is present but starts
  /// where no whole record header fits in the file.
  bool TrackStartsPastEnd(int32_t track) const {
    const int64_t start = TrackStart(track);
    return start >= 0 && start + kSectorHeaderSize > FileSize();
  }

  D88Image() = default;
  ~D88Image();
  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;

  /// Moves the open file and every field of the current image to the new
  /// instance; `other` is then as after `Close()`: no file, 0 images, media
  /// type -1 and an empty name. Moving into an instance closes its own file
  /// first; moving an instance into itself changes nothing.
  D88Image(D88Image&& other) noexcept;
  D88Image& operator=(D88Image&& other) noexcept;

  /// Whether a file, or bytes in memory, are open.
  bool IsOpen() const { return file != kNoFile || memory != nullptr; }

  /// `path` is given to the system as it is on POSIX; on Windows it is
  /// UTF-8, converted to UTF-16 for the system's wide-character calls, so
  /// that names in any language open whatever the console's code page.
  ///
  /// With a path: closes any file already open, opens `path` for binary
  /// reading and finds its images. Only a regular file or a block device is
  /// opened, and opening never blocks. Returns false, and leaves no file
  /// open, when it cannot be opened or is anything else (a directory, pipe,
  /// FIFO, socket, terminal or character device): `OpenError` then says why,
  /// and the image count and offsets keep what the last successful open
  /// found. A file with no image opens successfully with a count of 0. The
  /// scan ends after an image whose size field, read as signed, is below the
  /// header size. Does not change the current image: call `Select` next.
  ///
  /// With nullptr: the same as `Close`, and returns true.
  bool Open(const char* path = nullptr);

  /// Closes any file already open and reads the `size` bytes at `bytes` as
  /// the file, with every rule of a file opened by path: the images are
  /// found, and every read and walk gives what it gives on a file of those
  /// bytes. No system call is made for them and no read fails. The bytes
  /// stay the caller's and must neither change nor go while they are open
  /// (until `Close`, the next `Open` or the instance's end). `Identity` is
  /// then all zeros: bytes in memory have no file identity. Always true.
  bool OpenBytes(const uint8_t* bytes, int64_t size);

  /// The same, the bytes standing for the file of identity `file` (a dump
  /// of another format decoded from it), which `Identity` then gives.
  bool OpenBytes(const uint8_t* bytes, int64_t size, const FileId& file);

  /// Closes any file already open and stands for the file of identity
  /// `file` whose bytes the system failed to read (`error`): no image is
  /// found, `UnreadHeader` is 0 and `HeaderError` `error`, as for a path
  /// whose first image header cannot be read. Always true.
  bool OpenUnread(const FileId& file, SystemError error);

  /// Whether the open file starts as a D88 file does: a whole first image
  /// header whose write-protect byte is 0x00 or 0x10, whose media byte is
  /// one of 0x00, 0x10, 0x20, 0x30 and 0x40, whose size field is at least
  /// the header's, and whose track table points nowhere before the end of
  /// the table or past that size. A file that does is read as D88, whatever
  /// its first bytes spell.
  bool StartsAsD88() const;

  /// Copies up to `size` bytes of the open file from `offset` to `dest`,
  /// as they are: how many there were, fewer at its end, or -1 where the
  /// system failed the read (`ReadError` says why). Bytes of the first
  /// image header, kept since the open, are given with no system read.
  int32_t ReadFileBytes(int64_t offset, uint8_t* dest, int32_t size);

  /// Closes any file already open and reads `file`, a file of the system's
  /// opened for reading by the caller (as the platform layer opens an entry
  /// of a folder), of identity `opened` and `size` bytes, as `Open` reads
  /// the file of a path; the instance closes it from then on. Always true.
  bool OpenOpened(intptr_t file, const FileId& opened, int64_t size);

  /// Closes the file, if one is open, and releases it; sets the image count
  /// to 0 and the media type to -1. Reads then find nothing.
  void Close();

  /// Makes image `index` (from 0) current and returns true. With no file open
  /// returns false and changes nothing. With a bad index returns false and
  /// leaves no image current: reads then find nothing.
  bool Select(int32_t index);

  /// Sets the R numbers of the first and last sector of every track, used
  /// only where `ReadSectors` and `NextSector` step to the next sector.
  /// Defaults: 1 and 16. Nothing is checked: with `first` past `last`, a
  /// run steps R on past `last` to the end of the 32-bit range before it
  /// ever moves to the next track, so in practice it never does.
  void SetSectorRange(int32_t first, int32_t last);

  /// Finds the first record with ID (c, h, r, n) on track `track` of the
  /// current image and copies up to `maxBytes` bytes of its data to `dest`.
  /// The walk along the track ends at the end of the file, or where the next
  /// record would start past file offset 2^31 - 1.
  /// Returns the number of bytes copied: the data size or `maxBytes`,
  /// whichever is smaller, or fewer when the file ends inside the data.
  /// Returns 0 when the sector is not found, or `maxBytes` is 0 or negative:
  /// 0 does not say which; `FindSectors` says why a sector is not found.
  int32_t ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                     int32_t maxBytes);

  /// Finds, in one walk along track `track` of the current image, the
  /// record that `ReadSector` would read for the ID of each of the `count`
  /// lookups, and sets each one's result: the same walk and the same rules
  /// (the first match; the walk ends at a sector count of 0 before the ID is
  /// compared, at the position equal to the sector count minus 1, at the end
  /// of the file and past offset 2^31 - 1), ended early once every ID is
  /// found. Keeps no record but the ones it returns, however long the track.
  /// A walk of `Sweep`'s, alone: the lookups' `data` is set to null and no
  /// data is read.
  void FindSectors(int32_t track, SectorLookup* lookups, int32_t count);

  /// Copies up to `maxBytes` bytes of the data of `record`, found by
  /// `FindSectors` on the current image, to `dest`, as `ReadSector` does
  /// once it has found the record: returns the data size or `maxBytes`,
  /// whichever is smaller, or fewer when the file ends inside the data; 0
  /// for `maxBytes` of 0 or less; -1 when the system fails the read.
  int32_t ReadRecordData(const SectorRecordHeader& record, uint8_t* dest, int32_t maxBytes);

  /// The same, and when it returns -1, the system's error in `*error` (0
  /// otherwise), without looking at `ReadError`.
  int32_t ReadRecordData(const SectorRecordHeader& record, uint8_t* dest, int32_t maxBytes,
                         SystemError* error);

  /// Reads `totalBytes` bytes into `dest` from consecutive sectors of size
  /// code `n`, in steps of 128 << n bytes, starting at (c, h, r, n) on
  /// `track` and stepping from sector to sector as `NextSector` does.
  /// Returns the bytes of the whole steps that succeeded; a
  /// step stops the run when its sector is missing or holds fewer bytes than
  /// the step (those bytes are still copied). `n` outside 0..23 or
  /// `totalBytes` of 0 or less gives 0.
  int32_t ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                      int32_t totalBytes);

  /// Moves `*track` and `*id` on to the sector that follows in a run: R + 1;
  /// after the last R of the sector range, the first R of the next track
  /// index, with the head flipped and, after head 1, the cylinder stepped.
  /// N is kept. Values at the end of the 32-bit range wrap around.
  void NextSector(int32_t* track, SectorId* id) const;

  /// Serves the `count` walks in one forward pass over the file: every walk
  /// gives exactly what `FindSectors` (with each found record's data read
  /// by `ReadRecordData`) or `ReadTrackRecords` gives for its start, but
  /// walks that meet at a record read it once, walks of one kind that meet
  /// at the same position step on as one, and a run of records that are
  /// copies of one another and change nothing for the walks standing on it
  /// is passed at once. Since a chain of records only runs forward, the
  /// file is read from its start to its end at most once, through the
  /// window. The walks may start on different images; each keeps its own
  /// position and end. Keeps no record but the ones it hands out. Sets
  /// `ReadError` as the reads do.
  void Sweep(ChainWalk* walks, int32_t count);

  /// Lists the IDs of the records on track `track` of the current image, in
  /// disk order, as 4-byte entries C, H, R, N. Stores as many whole entries
  /// as fit in `maxBytes` and returns the bytes stored. The listing ends at a
  /// record whose position equals its sector count minus 1, at the end of
  /// the file, or when `dest` is full; a record with a sector count of 0 is
  /// listed like any other; like a walk, the listing also ends where the next
  /// record would start past offset 2^31 - 1. An absent track, a bad index or
  /// no open file gives 0 and leaves `dest` untouched.
  int32_t ReadTrackIds(int32_t track, uint8_t* dest, int32_t maxBytes);

  /// Lists the records of track `track` as `ReadTrackIds` does, each with its
  /// whole header, its offset and how much of its data the file holds.
  /// Stores at most `maxRecords` and returns how many it stored; an absent
  /// track, a bad index or no open file gives 0.
  int32_t ReadTrackRecords(int32_t track, SectorRecordHeader* dest, int32_t maxRecords);

  /// The file offset of the first record of track `track` of the current
  /// image, or -1 when the reads take the track for absent: no file, an
  /// index outside 0..163, an entry of 0, one with its top bit set, one past
  /// the image size, or one that leads past offset 2^31 - 1.
  int64_t TrackOffset(int32_t track) const { return TrackStart(track); }

  /// The length in bytes of the open file when it was opened; 0 with none.
  int64_t FileSize() const { return IsOpen() ? fileSize : 0; }

  /// Images found by the last successful `Open` with a path (0..64); 0 after
  /// `Open` with no path.
  int32_t ImageCount() const { return imageCount; }

  /// The index of the image whose header the last `Open` could not read
  /// because the system failed the read (the scan ends there, so it equals
  /// `ImageCount()`), or -1 when the scan met no failed read.
  int32_t UnreadHeader() const { return unreadHeader; }

  /// The system's error for `UnreadHeader`, 0 when there is none. Unlike
  /// `ReadError`, `ClearReadError` leaves it.
  SystemError HeaderError() const { return headerError; }

  /// The current image's name: terminated text of at most 16 bytes, empty
  /// when no image has been current or after a `Select` with a bad index.
  /// The bytes are the disk's own, up to its first 0 byte: in practice
  /// Shift_JIS (code page 932), never converted here. The storage belongs
  /// to the instance and changes at the next `Select`.
  const char* DiskName() const { return diskName; }

  /// The current image's media type byte (0..255), or -1 when no image is
  /// current.
  int32_t MediaType() const { return mediaType; }

  /// The current image's write-protect byte (header byte 0x1A: 0x10 when
  /// the disk was write-protected), or -1 when no image is current.
  int32_t WriteProtect() const { return writeProtect; }

  /// Always -1: reserved, and never set to anything else.
  int32_t AuxIndex() const { return auxIndex; }

  /// The file offset at which image `index` starts, for an index below
  /// `ImageCount()`; -1 for any other index.
  int64_t ImageOffset(int32_t index) const {
    return index >= 0 && index < imageCount ? imageOffsets[index] : -1;
  }

  /// The image size field, header included, of the image the last good
  /// `Select` made current; 0 after a `Select` that failed.
  int32_t ImageSize() const { return imageSize; }

  /// Why the last `Open` with a path failed; 0 after one that succeeded.
  SystemError OpenError() const { return openError; }

  /// The error of the first read the system failed since `Open` or
  /// `ClearReadError`, 0 when none did. A failed read counts as nothing
  /// found, never as data, and is tried again by the next operation.
  SystemError ReadError() const { return readError; }

  /// Forgets the read error, so that `ReadError` tells of later reads only.
  void ClearReadError() { readError = 0; }

  /// Which file is open: compare it with a name's identity to tell whether
  /// the name is the image. Meaningful only while a file is open.
  const FileId& Identity() const { return identity; }

 private:
  /// The file offset of the first record of track `track` of the current
  /// image, or -1 when nothing is open, the index is out of range, the
  /// track is absent or its entry points outside the image.
  int64_t TrackStart(int32_t track) const;

  // --- The window (d88/read_window.cc): every byte comes through it -------

  /// Copies up to `size` bytes from file offset `offset` to `dest`; returns
  /// how many there were, fewer at the end of the file (its size at open),
  /// or -1 when the system fails the read (the first error is kept for
  /// `ReadError`). Through the window unless `windowed` is false.
  int32_t ReadAt(int64_t offset, uint8_t* dest, int32_t size, bool windowed = true);

  /// Copies what the window holds of `size` bytes at `offset`, which starts
  /// inside it.
  int32_t CopyFromWindow(int64_t offset, uint8_t* dest, int32_t size) const;

  /// The `size` bytes at `offset` where the window holds them all, or
  /// nullptr: a pointer valid until the next read.
  const uint8_t* InWindow(int64_t offset, int64_t size) const {
    return offset >= windowStart && offset + size <= windowStart + windowLength
               ? windowData + (offset - windowStart)
               : nullptr;
  }

  /// Reads the header and extent of the record at `offset` into `record`:
  /// the number of header bytes the file gave, or -1 on a failed read.
  int32_t ReadRecordHeader(int64_t offset, SectorRecordHeader* record);

  /// ReadRecordData's copy, without the error.
  int32_t CopyRecordData(const SectorRecordHeader& record, uint8_t* dest, int32_t maxBytes);

  /// Gives `lookup`, whose walk found `record`, its data as it asks: a
  /// copy, a digest, or nothing.
  void DeliverData(SectorLookup& lookup, const SectorRecordHeader& record);

  // --- The format (d88/d88_image.cc) ----------------------------------------

  /// Finds the images of the open file from its start.
  void ScanImages();

  void CloseFile();

  /// Takes every field of `other`, whose file this instance now owns.
  void TakeFrom(D88Image& other);

  // --- The sweep (d88/sweep.cc) -------------------------------------------

  /// Lists at most `maxRecords` records of track `track` by one walk of
  /// the sweep: their IDs into `ids` (4 bytes each) and their headers into
  /// `records`, either left null; returns how many.
  int32_t ListTrack(int32_t track, int32_t maxRecords, uint8_t* ids, SectorRecordHeader* records);

  /// The sweep's state of each walk, and the IDs its lookups look for,
  /// kept by the reader between sweeps so that a sweep allocates only when
  /// it has more than any before.
  struct WalkState;
  struct SoughtId;
  WalkState* walkStates = nullptr;
  int32_t walkStateRoom = 0;
  SoughtId* soughtIds = nullptr;
  int64_t soughtIdRoom = 0;
  /// Room for `count` walks' states and a table of `slots` IDs; false when
  /// the system has none.
  bool SweepRoomFor(int32_t count, int64_t slots);
  /// The sweep itself, and its rules.
  class Sweeper;
  friend class Sweeper;

  // The system's handle of the open file, as the platform layer keeps it;
  // or the bytes in memory that `Open` was given.
  static constexpr intptr_t kNoFile = -1;
  intptr_t file = kNoFile;
  const uint8_t* memory = nullptr;
  int32_t auxIndex = -1;
  int32_t imageCount = 0;
  int32_t unreadHeader = -1;
  SystemError headerError = 0;
  int32_t firstSector = 1;
  int32_t lastSector = 16;
  int32_t imageOffsets[kMaxImages] = {};
  int32_t imageSize = 0;
  int32_t imageStart = 0;
  int32_t trackTable[kTrackCount] = {};
  int32_t mediaType = -1;
  int32_t writeProtect = -1;
  char diskName[17] = {};
  SystemError openError = 0;
  SystemError readError = 0;
  SystemError lastReadError = 0;  // of the latest read the system failed
  FileId identity;
  int64_t fileSize = 0;

  // The first image's header as the scan read it, for Select.
  bool firstHeaderKept = false;
  uint8_t firstHeader[kHeaderSize] = {};

  // Every read walks its track again from the first record; reading the
  // file a window at a time keeps those walks off the system. Bytes in
  // memory are one window, the whole of them.
  static constexpr int32_t kWindowSize = 65536;
  // What one read of the system takes into the window: a few tracks of a
  // real disk. Larger reads cost a cut of a real disk more than the few
  // calls they save; on a file made to be slow it is still few calls a
  // megabyte.
  static constexpr int32_t kReadSize = 16384;
  int64_t windowStart = 0;
  int64_t windowLength = 0;
  bool windowReachesEnd = false;  // the file ended inside the window
  const uint8_t* windowData = window;
  uint8_t window[kWindowSize] = {};
};

}  // namespace quorlin

#endif  // QUORLIN_D88_D88_IMAGE_H_
