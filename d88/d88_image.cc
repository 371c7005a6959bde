#include "d88/d88_image.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "d88/little_endian.h"
#include "platform/files.h"

namespace quorlin {

namespace {

// Where a track whose track table entry is `entry` starts, on an image at
// `imageStart` of `imageSize` bytes, or -1 when it is absent.
inline int64_t StartOfEntry(int32_t entry, int32_t imageStart, int32_t imageSize) {
  // 0 marks an absent track; an entry with its top bit set is negative and
  // would point before the image, so it is absent too.
  if (entry <= 0 || entry > imageSize) return -1;
  const int64_t start = static_cast<int64_t>(imageStart) + entry;
  return start <= INT32_MAX ? start : -1;
}

// Image header fields.
constexpr int kWriteProtectOffset = 0x1A;
constexpr int kMediaTypeOffset = 0x1B;
constexpr int kImageSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;
constexpr int kDiskNameLength = 16;

// Walks and listings stop where a record would start beyond the offsets
// the reader uses, so no file can make one run on for gigabytes.
constexpr int64_t kLastOffset = INT32_MAX;

}  // namespace

D88Image::~D88Image() {
  CloseFile();
  DropLookupIndex();
}

D88Image::D88Image(D88Image&& other) noexcept { TakeFrom(other); }

D88Image& D88Image::operator=(D88Image&& other) noexcept {
  if (this != &other) {
    CloseFile();
    TakeFrom(other);
  }
  return *this;
}

void D88Image::TakeFrom(D88Image& other) {
  file = other.file;
  auxIndex = other.auxIndex;
  imageCount = other.imageCount;
  unreadHeader = other.unreadHeader;
  headerError = other.headerError;
  firstSector = other.firstSector;
  lastSector = other.lastSector;
  std::memcpy(imageOffsets, other.imageOffsets, sizeof imageOffsets);
  imageSize = other.imageSize;
  imageStart = other.imageStart;
  std::memcpy(trackTable, other.trackTable, sizeof trackTable);
  mediaType = other.mediaType;
  writeProtect = other.writeProtect;
  std::memcpy(diskName, other.diskName, sizeof diskName);
  openError = other.openError;
  readError = other.readError;
  lastReadError = other.lastReadError;
  identity = other.identity;
  fileSize = other.fileSize;
  DropLookupIndex();
  lookupIndex = other.lookupIndex;
  other.lookupIndex = nullptr;
  firstHeaderKept = other.firstHeaderKept;
  std::memcpy(firstHeader, other.firstHeader, sizeof firstHeader);
  windowStart = other.windowStart;
  windowLength = other.windowLength;
  windowReachesEnd = other.windowReachesEnd;
  windowRead = other.windowRead;
  walkRead = 0;
  trackEndsKnown = other.trackEndsKnown;
  trackEndCount = other.trackEndCount;
  std::memcpy(trackEnds, other.trackEnds, sizeof trackEnds);
  std::memcpy(window, other.window, static_cast<size_t>(windowLength > 0 ? windowLength : 0));
  // The file is this instance's now: the other is as after Close().
  other.file = platform::kNoFile;
  other.Close();
  other.diskName[0] = '\0';
  other.imageSize = 0;
  other.imageStart = -1;
}

void D88Image::CloseFile() {
  platform::Close(file);
  file = platform::kNoFile;
  windowStart = 0;
  windowLength = 0;
  windowRead = kFirstWindowRead;
  windowReachesEnd = false;
  readError = 0;
}

void D88Image::Close() {
  CloseFile();
  imageCount = 0;
  unreadHeader = -1;
  headerError = 0;
  auxIndex = -1;
  mediaType = -1;
  writeProtect = -1;
}

bool D88Image::Open(const char* path) {
  if (path == nullptr) {
    Close();
    return true;
  }
  CloseFile();
  openError = 0;
  platform::FileIdentity opened;
  file = platform::OpenForReading(path, &opened, &fileSize, &openError);
  if (file == platform::kNoFile) return false;
  identity = FileId{opened.volume, opened.index};
  ScanImages();
  return true;
}

void D88Image::ScanImages() {
  uint8_t header[kHeaderSize];
  int64_t offset = 0;
  imageCount = 0;
  unreadHeader = -1;
  headerError = 0;
  firstHeaderKept = false;
  while (imageCount < kMaxImages) {
    imageOffsets[imageCount] = static_cast<int32_t>(offset);
    // Image headers are read on their own, not through the window: a sweep
    // keeps the window where it is.
    const int32_t got = ReadAt(offset, header, kHeaderSize, false);
    if (got < 0) {
      unreadHeader = imageCount;
      headerError = readError;
    }
    if (got != kHeaderSize) break;
    // The first image's header is kept: it is the one most often selected.
    if (imageCount == 0) {
      std::memcpy(firstHeader, header, kHeaderSize);
      firstHeaderKept = true;
    }
    const int32_t size = d88::AsSigned32(d88::ReadLE32(header + kImageSizeOffset));
    offset += size;
    ++imageCount;
    // An image smaller than its own header cannot be followed by another: a
    // size of 0 would find this one again, a negative one an earlier one.
    if (size < kHeaderSize) break;
    // Offsets are signed 32-bit: an image size that leads outside that range
    // ends the file's images.
    if (offset > INT32_MAX) break;
  }
}

bool D88Image::Select(int32_t index) {
  if (file == platform::kNoFile) return false;
  imageStart = -1;
  auxIndex = -1;
  mediaType = -1;
  writeProtect = -1;
  imageSize = 0;
  diskName[0] = '\0';
  if (index < 0 || index >= imageCount) return false;

  // The scan read this header in full (and kept the first); reading it
  // again can only fail if the file has shrunk since, and then the image is
  // not made current.
  uint8_t header[kHeaderSize];
  if (index == 0 && firstHeaderKept) {
    std::memcpy(header, firstHeader, kHeaderSize);
  } else if (ReadAt(imageOffsets[index], header, kHeaderSize, false) != kHeaderSize) {
    return false;
  }
  imageStart = imageOffsets[index];
  trackEndsKnown = false;
  for (int32_t i = 0; i < kTrackCount; ++i) {
    trackTable[i] = d88::AsSigned32(d88::ReadLE32(header + kTrackTableOffset + 4 * i));
  }
  mediaType = header[kMediaTypeOffset];
  writeProtect = header[kWriteProtectOffset];
  imageSize = d88::AsSigned32(d88::ReadLE32(header + kImageSizeOffset));
  const void* nul = std::memchr(header, 0, kDiskNameLength);
  const size_t nameLength =
      nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - header) : kDiskNameLength;
  std::memset(diskName, 0, sizeof diskName);
  std::memcpy(diskName, header, nameLength);
  return true;
}

int64_t D88Image::TrackEndAfter(int64_t offset) {
  if (!trackEndsKnown) {
    trackEndsKnown = true;
    trackEndCount = 0;
    // In locals: the stores to `trackEnds` are not to load the fields again.
    const int32_t at = imageStart;
    const int32_t size = imageSize;
    int32_t count = 0;
    int64_t before = -1;
    for (int32_t i = 0; i < kTrackCount; ++i) {
      const int64_t start = StartOfEntry(trackTable[i], at, size);
      if (start < 0) continue;
      if (start <= before) return -1;
      trackEnds[count++] = before = start;
    }
    const int64_t end = static_cast<int64_t>(at) + size;
    if (count > 0 && end > before) trackEnds[count++] = end;
    trackEndCount = count;
  }
  // The first start past `offset`.
  int32_t low = 0, high = trackEndCount;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (trackEnds[middle] <= offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < trackEndCount && low > 0 ? trackEnds[low] : -1;
}

void D88Image::SetSectorRange(int32_t first, int32_t last) {
  firstSector = first;
  lastSector = last;
}

int32_t D88Image::ReadAt(int64_t offset, uint8_t* dest, int32_t size, bool windowed,
                         bool startsWalk) {
  // Nothing lies outside the file as it was opened; checked first, so that
  // no offset below can overflow.
  if (size <= 0 || offset < 0 || offset >= fileSize) return 0;
  // Never past the file's size at open.
  if (size > fileSize - offset) size = static_cast<int32_t>(fileSize - offset);
  const int64_t windowEnd = windowStart + windowLength;
  const bool inWindow = offset >= windowStart && (offset + size <= windowEnd || windowReachesEnd);
  if (!inWindow) {
    platform::Error error = 0;
    if (windowed && size <= kWindowSize) {
      // A read a little way on from the window (a walk past its end, over
      // records larger than the window or not) is a long walk: each such
      // read is twice the one before, up to the whole window; any other
      // starts small, as the few records of a track need.
      const bool goesOn = !startsWalk && windowLength > 0 && offset > windowStart &&
                          offset - windowEnd < kWindowSize;
      windowRead = goesOn ? (windowRead * 2 < kWindowSize ? windowRead * 2 : kWindowSize)
                   : startsWalk && walkRead > 0 ? walkRead
                                                : kFirstWindowRead;
      int32_t wanted = windowRead > size ? windowRead : size;
      if (fileSize - offset < wanted) wanted = static_cast<int32_t>(fileSize - offset);
      windowStart = offset;
      windowLength = platform::ReadAt(file, offset, window, wanted, &error);
      if (windowLength >= 0) {
        // A file that shrank since it was opened ends inside the window.
        windowReachesEnd = windowLength < wanted;
        return CopyFromWindow(offset, dest, size);
      }
      // Nothing of a failed read is kept. A bad spot elsewhere in the window
      // must not cost the bytes asked for: they are read on their own.
      windowStart = 0;
      windowLength = 0;
      windowReachesEnd = false;
    }
    const int32_t got = platform::ReadAt(file, offset, dest, size, &error);
    if (got >= 0) return got;
    if (readError == 0) readError = error;
    lastReadError = error;
    return -1;
  }
  return CopyFromWindow(offset, dest, size);
}

int32_t D88Image::CopyFromWindow(int64_t offset, uint8_t* dest, int32_t size) const {
  const int64_t available = windowStart + windowLength - offset;
  if (available <= 0) return 0;
  const int32_t copied = available < size ? static_cast<int32_t>(available) : size;
  std::memcpy(dest, window + (offset - windowStart), static_cast<size_t>(copied));
  return copied;
}

int64_t D88Image::TrackStart(int32_t track) const {
  if (file == platform::kNoFile || track < 0 || track >= kTrackCount) return -1;
  return StartOfEntry(trackTable[track], imageStart, imageSize);
}

int32_t D88Image::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* dest, int32_t maxBytes) {
  if (maxBytes < 0) return 0;
  SectorLookup lookup;
  lookup.id = SectorId{c, h, r, n};
  FindSectors(track, &lookup, 1);
  if (lookup.result != SectorLookupResult::kFound) return 0;
  const int32_t got = ReadRecordData(lookup.record, dest, maxBytes);
  return got > 0 ? got : 0;
}

// Inline: a sweep calls it for every record it steps.
inline int32_t D88Image::ReadRecordHeader(int64_t offset, SectorRecordHeader* record,
                                          bool startsWalk) {
  // A walk reads header after header from the window: the common case first.
  if (offset >= windowStart && offset + kSectorHeaderSize <= windowStart + windowLength) {
    std::memcpy(record->bytes, window + (offset - windowStart), kSectorHeaderSize);
  } else {
    const int32_t got = ReadAt(offset, record->bytes, kSectorHeaderSize, true, startsWalk);
    if (got != kSectorHeaderSize) return got;
  }
  record->offset = offset;
  const int64_t dataStart = offset + kSectorHeaderSize;
  const int64_t inFile = fileSize > dataStart ? fileSize - dataStart : 0;
  record->dataInFile =
      static_cast<int32_t>(inFile < record->DataSize() ? inFile : record->DataSize());
  return kSectorHeaderSize;
}

void D88Image::FindSectors(int32_t track, SectorLookup* lookups, int32_t count) {
  // The sweep's steps, on one walk: the lookup rules are written once.
  ChainWalk walk;
  walk.start = TrackStart(track);
  walk.lookups = lookups;
  walk.lookupCount = count;
  for (int32_t i = 0; i < count; ++i) lookups[i].data = nullptr;
  Sweep(&walk, 1);
}

int32_t D88Image::ReadRecordData(const SectorRecordHeader& record, uint8_t* dest,
                                 int32_t maxBytes) {
  return CopyRecordData(record, dest, maxBytes);
}

// Inline: a sweep calls it for every record it finds.
inline int32_t D88Image::CopyRecordData(const SectorRecordHeader& record, uint8_t* dest,
                                        int32_t maxBytes) {
  // A record from outside the file, or a made-up one, holds nothing.
  if (maxBytes <= 0 || record.offset < 0 || record.offset > fileSize - kSectorHeaderSize) return 0;
  const int32_t dataSize = record.DataSize();
  const int32_t wanted = dataSize < maxBytes ? dataSize : maxBytes;
  // A sweep reads the data right after its header: mostly in the window.
  const int64_t start = record.offset + kSectorHeaderSize;
  if (start >= windowStart && start + wanted <= windowStart + windowLength) {
    std::memcpy(dest, window + (start - windowStart), static_cast<size_t>(wanted));
    return wanted;
  }
  return ReadAt(start, dest, wanted);
}

namespace {

// Whether the `count` bytes at `bytes` (at least 1) all equal the first.
inline bool OneValue(const uint8_t* bytes, size_t count) {
  // Data differs at once, mostly; filler is compared with itself one on.
  return bytes[count - 1] == bytes[0] && (count < 2 || bytes[1] == bytes[0]) &&
         std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

}  // namespace

inline void D88Image::DeliverData(SectorLookup& lookup, const SectorRecordHeader& record) {
  if (lookup.data != nullptr) {
    lookup.dataGot = CopyRecordData(record, lookup.data, lookup.dataWanted);
    lookup.error = lookup.dataGot < 0 ? lastReadError : 0;
    return;
  }
  if (!lookup.digest) return;
  lookup.oneValue = false;
  lookup.firstByte = 0;
  lookup.error = 0;
  // What CopyRecordData would copy, looked at where it lies in the window,
  // or read through it a part at a time.
  const int32_t maxBytes = lookup.dataWanted;
  if (maxBytes <= 0 || record.offset < 0 || record.offset > fileSize - kSectorHeaderSize) {
    lookup.dataGot = 0;
    return;
  }
  const int32_t dataSize = record.DataSize();
  const int32_t wanted = dataSize < maxBytes ? dataSize : maxBytes;
  const int64_t start = record.offset + kSectorHeaderSize;
  if (wanted > 0 && start >= windowStart && start + wanted <= windowStart + windowLength) {
    const uint8_t* bytes = window + (start - windowStart);
    lookup.dataGot = wanted;
    lookup.firstByte = bytes[0];
    lookup.oneValue = OneValue(bytes, static_cast<size_t>(wanted));
    return;
  }
  uint8_t part[4096];
  int32_t got = 0;
  bool oneValue = true;
  while (got < wanted) {
    const int32_t size = wanted - got < static_cast<int32_t>(sizeof part)
                             ? wanted - got
                             : static_cast<int32_t>(sizeof part);
    const int32_t read = ReadAt(start + got, part, size);
    if (read < 0) {
      lookup.dataGot = -1;
      lookup.error = lastReadError;
      return;
    }
    if (read == 0) break;
    if (got == 0) lookup.firstByte = part[0];
    oneValue = oneValue && part[0] == lookup.firstByte && OneValue(part, static_cast<size_t>(read));
    got += read;
    if (read < size) break;
  }
  lookup.dataGot = got;
  lookup.oneValue = got > 0 && oneValue;
}

int32_t D88Image::ReadRecordData(const SectorRecordHeader& record, uint8_t* dest, int32_t maxBytes,
                                 SystemError* error) {
  const int32_t got = CopyRecordData(record, dest, maxBytes);
  *error = got < 0 ? lastReadError : 0;
  return got;
}

int32_t D88Image::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* dest, int32_t totalBytes) {
  int32_t step = SectorLength(n);
  if (step == 0) return 0;
  int32_t done = 0;
  SectorId id{c, h, r, n};
  while (done < totalBytes) {
    if (totalBytes - done < step) step = totalBytes - done;
    if (ReadSector(track, id.c, id.h, id.r, id.n, dest + done, step) < step) return done;
    done += step;
    NextSector(&track, &id);
  }
  return done;
}

void D88Image::NextSector(int32_t* track, SectorId* id) const {
  auto plusOne = [](int32_t value) { return d88::AsSigned32(static_cast<uint32_t>(value) + 1u); };
  if (id->r != lastSector) {
    id->r = plusOne(id->r);
    return;
  }
  *track = plusOne(*track);
  if (id->h == 0) {
    id->h = 1;
  } else {
    id->h = 0;
    id->c = plusOne(id->c);
  }
  id->r = firstSector;
}

// The lookups of a sweep's walks by the ID they look for, so that a record
// costs one probe whatever the number of walks and lookups. Candidates of
// one ID come in walk order, and in lookup order within a walk.
class D88Image::LookupIndex {
 public:
  LookupIndex() = default;
  ~LookupIndex() {
    std::free(entryStore_);
    std::free(slotStore_);
    std::free(shapes_);
    std::free(ids_);
    std::free(filterStore_);
  }

  /// Indexes the lookups of `walks`, unless the index already holds exactly
  /// these: the same walks, lookups and IDs (a merge sweeps one plan per
  /// dump).
  void Index(const ChainWalk* walks, int32_t count) {
    if (Holds(walks, count)) return;
    int64_t total = 0;
    for (int32_t w = 0; w < count; ++w) {
      if (Indexed(walks[w])) total += walks[w].lookupCount;
    }
    slotCount_ = 8;
    shift_ = 64;
    while (slotCount_ < 4 * total) slotCount_ *= 2;
    for (int32_t size = slotCount_; size > 1; size /= 2) --shift_;
    entries_ = inlineEntries_;
    slots_ = inlineSlots_;
    filter_ = inlineFilter_;
    if (total > kInline || slotCount_ > 4 * kInline) {
      // From the C library: the reader needs nothing of the C++ runtime.
      entryStore_ = Grown(entryStore_, &entryRoom_, total);
      slotStore_ = Grown(slotStore_, &slotRoom_, slotCount_);
      filterStore_ = Grown(filterStore_, &filterRoom_, FilterWords());
      entries_ = entryStore_;
      slots_ = slotStore_;
      filter_ = filterStore_;
    }
    for (int32_t i = 0; i < slotCount_; ++i) slots_[i].head = -1;
    std::memset(filter_, 0, sizeof(uint64_t) * static_cast<size_t>(FilterWords()));
    // Filled from the last lookup back, each put first in its list.
    int32_t used = 0;
    for (int32_t w = count; w-- > 0;) {
      if (!Indexed(walks[w])) continue;
      for (int32_t k = walks[w].lookupCount; k-- > 0;) {
        uint32_t key = 0;
        if (!Key(walks[w].lookups[k].id, &key)) continue;  // matches no record
        Slot& slot = slots_[Find(key)];
        slot.key = key;
        const uint32_t bit = FilterBit(key, shift_);
        filter_[bit / 64] |= uint64_t{1} << (bit % 64);
        entries_[used] = Entry{w, k, slot.head};
        slot.head = used++;
      }
    }
    Remember(walks, count, total);
  }
  LookupIndex(const LookupIndex&) = delete;
  LookupIndex& operator=(const LookupIndex&) = delete;

  /// The first candidate looking for the ID of `record` (whose bytes are
  /// always in range), or -1.
  int32_t First(const SectorRecordHeader& record) const {
    return FirstOfKey(d88::ReadLE32(record.bytes));
  }
  /// The same for an ID's four bytes as one little-endian number.
  int32_t FirstOfKey(uint32_t key) const { return slots_[Find(key)].head; }
  int32_t Next(int32_t candidate) const { return entries_[candidate].next; }
  int32_t Walk(int32_t candidate) const { return entries_[candidate].walk; }
  int32_t Lookup(int32_t candidate) const { return entries_[candidate].lookup; }

 private:
  struct Entry {
    int32_t walk, lookup, next;
  };
  struct Slot {
    uint32_t key;
    int32_t head;  // -1: empty
  };
  // Enough for the plan's walks and the per-call reads without an
  // allocation; left unset but for the slots in use.
  static constexpr int32_t kInline = 128;

  // A walk that never steps has its lookups indexed all the same: no group
  // of its is ever stepped, so none of them is ever a candidate.
  static bool Indexed(const ChainWalk& walk) { return !walk.listing && walk.lookups != nullptr; }

  // What was indexed: each walk's kind and lookups, and every lookup's ID.
  struct WalkShape {
    const SectorLookup* lookups;
    int32_t lookupCount;
    bool listing;
  };
  bool Holds(const ChainWalk* walks, int32_t count) const {
    if (count != walkCount_ || count == 0) return false;
    int64_t at = 0;
    for (int32_t w = 0; w < count; ++w) {
      const ChainWalk& walk = walks[w];
      const WalkShape& shape = shapes_[w];
      if (walk.lookups != shape.lookups || walk.lookupCount != shape.lookupCount ||
          walk.listing != shape.listing) {
        return false;
      }
      if (!Indexed(walk)) continue;
      // Four 32-bit values with no padding: compared as their bytes.
      static_assert(sizeof(SectorId) == 16, "an ID is its four values alone");
      for (int32_t k = 0; k < walk.lookupCount; ++k) {
        if (std::memcmp(&walk.lookups[k].id, &ids_[at++], sizeof(SectorId)) != 0) return false;
      }
    }
    return true;
  }
  void Remember(const ChainWalk* walks, int32_t count, int64_t total) {
    shapes_ = Grown(shapes_, &shapeRoom_, count);
    ids_ = Grown(ids_, &idRoom_, total);
    int64_t at = 0;
    for (int32_t w = 0; w < count; ++w) {
      shapes_[w] = WalkShape{walks[w].lookups, walks[w].lookupCount, walks[w].listing};
      if (!Indexed(walks[w])) continue;
      for (int32_t k = 0; k < walks[w].lookupCount; ++k) ids_[at++] = walks[w].lookups[k].id;
    }
    walkCount_ = count;
  }
  // `store` with room for `wanted` elements at least.
  template <typename T>
  static T* Grown(T* store, int64_t* room, int64_t wanted) {
    if (wanted <= *room) return store;
    std::free(store);
    const int64_t size = wanted > 16 ? wanted : 16;
    T* grown = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(size)));
    if (grown == nullptr) std::abort();
    *room = size;
    return grown;
  }
  // The four ID bytes as one number; an ID with a value outside 0..255
  // matches no record and has none.
  static bool Key(const SectorId& id, uint32_t* key) {
    const uint32_t c = static_cast<uint32_t>(id.c), h = static_cast<uint32_t>(id.h),
                   r = static_cast<uint32_t>(id.r), n = static_cast<uint32_t>(id.n);
    // As unsigned, a negative value is past 255 too.
    if ((c | h | r | n) > 255) return false;
    *key = c | h << 8 | r << 16 | n << 24;
    return true;
  }
  // The slot of `key`, or the empty one where it would go.
  int32_t Find(uint32_t key) const { return FindIn(slots_, slotCount_ - 1, shift_, key); }
  static uint64_t Hash(uint32_t key) { return uint64_t{key} * 0x9E3779B97F4A7C15u; }
  static int32_t FindIn(const Slot* slots, int32_t mask, int32_t shift, uint32_t key) {
    // The product's top bits, as many as a slot's number has: its low ones
    // depend on the key's low bits alone.
    uint32_t at = static_cast<uint32_t>(Hash(key) >> shift);
    for (;; ++at) {
      const Slot& slot = slots[at & static_cast<uint32_t>(mask)];
      if (slot.head < 0 || slot.key == key) {
        return static_cast<int32_t>(at & static_cast<uint32_t>(mask));
      }
    }
  }

  // A bit for each of kFilterPerSlot parts of a slot's share of the hashes,
  // set where a key falls: most records no lookup has are told by one bit,
  // without a probe along a run of slots.
  static constexpr int32_t kFilterShift = 4;
  int32_t FilterWords() const { return (slotCount_ << kFilterShift) / 64 + 1; }
  static uint32_t FilterBit(uint32_t key, int32_t shift) {
    return static_cast<uint32_t>(Hash(key) >> (shift - kFilterShift));
  }

  int32_t slotCount_ = 8;
  int32_t shift_ = 64;
  Entry inlineEntries_[kInline];
  Slot inlineSlots_[4 * kInline];
  uint64_t inlineFilter_[((4 * kInline) << kFilterShift) / 64 + 1];
  uint64_t* filter_ = inlineFilter_;
  uint64_t* filterStore_ = nullptr;
  int64_t filterRoom_ = 0;
  Entry* entries_ = inlineEntries_;
  Slot* slots_ = inlineSlots_;
  Entry* entryStore_ = nullptr;
  Slot* slotStore_ = nullptr;
  int64_t entryRoom_ = 0;
  int64_t slotRoom_ = 0;
  WalkShape* shapes_ = nullptr;
  int64_t shapeRoom_ = 0;
  SectorId* ids_ = nullptr;
  int64_t idRoom_ = 0;
  int32_t walkCount_ = 0;

 public:
  /// Tells whether some lookup has the ID whose four bytes, as one
  /// little-endian number, are a key: the index's table, held apart so that
  /// a tight loop keeps it in registers.
  class Membership {
   public:
    explicit Membership(const LookupIndex& index)
        : filter_(index.filter_),
          slots_(index.slots_),
          mask_(index.slotCount_ - 1),
          shift_(index.shift_) {}
    bool Has(uint32_t key) const {
      const uint32_t bit = FilterBit(key, shift_);
      if ((filter_[bit / 64] >> (bit % 64) & 1) == 0) return false;
      return slots_[FindIn(slots_, mask_, shift_, key)].head >= 0;
    }

   private:
    const uint64_t* filter_;
    const Slot* slots_;
    int32_t mask_;
    int32_t shift_;
  };
};

// The sweep's heap of walk groups, each named by its first walk, ordered by
// the offset they wait at, then listings first, then by position, so that
// the groups that can become one come out one after the other; element k
// is kept in walks[k].sweep_.heap.
class D88Image::WalkHeap {
 public:
  explicit WalkHeap(ChainWalk* walks) : walks_(walks) {}
  bool Empty() const { return size_ == 0; }
  int32_t Top() const { return walks_[0].sweep_.heap; }
  void Push(int32_t group) {
    int32_t at = size_++;
    while (at > 0) {
      const int32_t parent = (at - 1) / 2;
      if (!Less(group, walks_[parent].sweep_.heap)) break;
      walks_[at].sweep_.heap = walks_[parent].sweep_.heap;
      at = parent;
    }
    walks_[at].sweep_.heap = group;
  }
  int32_t Pop() {
    const int32_t top = walks_[0].sweep_.heap;
    const int32_t last = walks_[--size_].sweep_.heap;
    int32_t at = 0;
    for (;;) {
      int32_t child = 2 * at + 1;
      if (child >= size_) break;
      if (child + 1 < size_ && Less(walks_[child + 1].sweep_.heap, walks_[child].sweep_.heap))
        ++child;
      if (!Less(walks_[child].sweep_.heap, last)) break;
      walks_[at].sweep_.heap = walks_[child].sweep_.heap;
      at = child;
    }
    if (size_ > 0) walks_[at].sweep_.heap = last;
    return top;
  }

 private:
  bool Less(int32_t a, int32_t b) const {
    const ChainWalk& x = walks_[a];
    const ChainWalk& y = walks_[b];
    if (x.sweep_.next != y.sweep_.next) return x.sweep_.next < y.sweep_.next;
    if (x.listing != y.listing) return x.listing;
    return x.sweep_.position < y.sweep_.position;
  }
  ChainWalk* walks_;
  int32_t size_ = 0;
};

// Walks of one kind at the same record and position step alike from then
// on: their group is one. The larger keeps its name.
int32_t D88Image::JoinGroups(ChainWalk* walks, int32_t a, int32_t b) {
  if (walks[a].sweep_.members < walks[b].sweep_.members) std::swap(a, b);
  ChainWalk::SweepState& kept = walks[a].sweep_;
  for (int32_t w = b; w >= 0; w = walks[w].sweep_.member) walks[w].sweep_.group = a;
  walks[kept.lastMember].sweep_.member = b;
  kept.lastMember = walks[b].sweep_.lastMember;
  kept.members += walks[b].sweep_.members;
  kept.live += walks[b].sweep_.live;
  return a;
}

void D88Image::DropLookupIndex() {
  if (lookupIndex == nullptr) return;
  lookupIndex->~LookupIndex();
  std::free(lookupIndex);
  lookupIndex = nullptr;
}

bool D88Image::LooksFor(const ChainWalk* walks, int32_t batch, const LookupIndex& index,
                        uint32_t key) {
  for (int32_t c = index.FirstOfKey(key); c >= 0; c = index.Next(c)) {
    const ChainWalk& walk = walks[index.Walk(c)];
    if (walk.sweep_.done ||
        walk.lookups[index.Lookup(c)].result != SectorLookupResult::kNotOnTrack) {
      continue;
    }
    for (int32_t g = batch; g >= 0; g = walks[g].sweep_.batch) {
      if (walk.sweep_.group == g) return true;
    }
  }
  return false;
}

int64_t D88Image::PassRecords(ChainWalk* walks, int32_t batch, const LookupIndex& index, int64_t at,
                              int64_t meeting) const {
  // What StepLookups does with a record whose count neither is 0 nor ends
  // the walk of any group of the batch here and whose ID no lookup has:
  // nothing but step on. Such records are passed straight from the window,
  // by every group of the batch together.
  if (at < windowStart) return at;
  int64_t end = windowLength - kSectorHeaderSize + 1;  // where the last whole header starts, + 1
  if (meeting - windowStart < end) end = meeting - windowStart;
  if (kLastOffset + 1 - windowStart < end) end = kLastOffset + 1 - windowStart;
  int64_t inWindow = at - windowStart;
  // The groups' positions, each `passed` on from where it stood: a count
  // below the lowest or above the highest ends none of them.
  uint32_t lowest = UINT32_MAX;
  uint32_t highest = 0;
  for (int32_t g = batch; g >= 0; g = walks[g].sweep_.batch) {
    const uint32_t position = static_cast<uint32_t>(walks[g].sweep_.position);
    if (position < lowest) lowest = position;
    if (position > highest) highest = position;
  }
  uint32_t passed = 0;
  const LookupIndex::Membership looked(index);
  while (inWindow < end) {
    const uint8_t* header = window + inWindow;
    const uint32_t sectorCount = d88::ReadLE16(header + 4);
    if (sectorCount == 0) break;
    const uint32_t key = d88::ReadLE32(header);
    if (looked.Has(key) && LooksFor(walks, batch, index, key)) break;
    const uint32_t last = sectorCount - 1;  // the position a walk ends at here
    // The fewest records a group still stands from `last`, for a group
    // below it; a group at it ends its walk here.
    uint32_t nearest = UINT32_MAX;
    if (last >= lowest + passed && last <= highest + passed) {
      bool ends = false;
      for (int32_t g = batch; g >= 0; g = walks[g].sweep_.batch) {
        const uint32_t position = static_cast<uint32_t>(walks[g].sweep_.position) + passed;
        ends |= position == last;
        if (position < last && last - position < nearest) nearest = last - position;
      }
      if (ends) break;
    } else if (last > highest + passed) {
      nearest = last - (highest + passed);
    }
    const int64_t stride = kSectorHeaderSize + d88::ReadLE16(header + 14);
    // The records after it that are copies of it, byte for byte, pass
    // alike, up to the one whose count would end a walk.
    int64_t most = (end - 1 - inWindow) / stride;
    const int64_t whole = (windowLength - inWindow) / stride - 1;
    if (whole < most) most = whole;
    if (nearest != UINT32_MAX && static_cast<int64_t>(nearest) - 1 < most) most = nearest - 1;
    const int64_t copies = CopiesAfter(header, stride, most);
    inWindow += stride * (1 + copies);
    passed += static_cast<uint32_t>(1 + copies);
  }
  for (int32_t g = batch; g >= 0; g = walks[g].sweep_.batch) {
    walks[g].sweep_.position += static_cast<int32_t>(passed);
  }
  return windowStart + inWindow;
}

int64_t D88Image::CopiesAfter(const uint8_t* record, int64_t stride, int64_t most) {
  // A chain of copies (a file made to be slow) is compared in bulk: the
  // bytes with themselves one record on. A record like no other costs one
  // compare of its header.
  if (most <= 0 || std::memcmp(record + stride, record, kSectorHeaderSize) != 0) return 0;
  int64_t copies = 0;
  for (int64_t chunk = 1; copies < most; chunk *= 2) {
    if (chunk > most - copies) chunk = most - copies;
    const uint8_t* from = record + copies * stride;
    if (std::memcmp(from + stride, from, static_cast<size_t>(chunk * stride)) != 0) break;
    copies += chunk;
  }
  return copies;
}

bool D88Image::StepLookups(ChainWalk* walks, int32_t group, const LookupIndex& index,
                           int32_t candidates, int64_t offset, bool pastRange, int32_t got,
                           const SectorRecordHeader& record) {
  ChainWalk::SweepState& state = walks[group].sweep_;
  state.foundHere = false;
  SectorLookupResult ending = SectorLookupResult::kNotOnTrack;
  bool goesOn = false;
  if (pastRange) {
    if (offset + kSectorHeaderSize > fileSize) ending = SectorLookupResult::kEndedByTheFile;
  } else if (got != kSectorHeaderSize) {
    if (got < 0) {
      ending = SectorLookupResult::kReadFailed;
    } else {
      ending = state.position == 0 ? SectorLookupResult::kTrackPastEnd
                                   : SectorLookupResult::kEndedByTheFile;
    }
  } else if (record.SectorCount() != 0) {
    for (int32_t c = candidates; c >= 0; c = index.Next(c)) {
      ChainWalk& walk = walks[index.Walk(c)];
      SectorLookup& lookup = walk.lookups[index.Lookup(c)];
      if (walk.sweep_.group != group || walk.sweep_.done ||
          lookup.result != SectorLookupResult::kNotOnTrack)
        continue;
      lookup.result = SectorLookupResult::kFound;
      lookup.record = record;
      state.foundHere = true;
      DeliverData(lookup, record);
      if (--walk.sweep_.unresolved == 0) {
        walk.sweep_.done = true;
        --state.live;
      }
    }
    goesOn = state.live > 0 && state.position != record.SectorCount() - 1;
  }
  if (goesOn) return true;
  for (int32_t w = group; w >= 0; w = walks[w].sweep_.member) {
    ChainWalk& walk = walks[w];
    if (walk.sweep_.done) continue;
    walk.sweep_.done = true;
    for (int32_t k = 0; k < walk.lookupCount; ++k) {
      SectorLookup& lookup = walk.lookups[k];
      if (lookup.result != SectorLookupResult::kNotOnTrack) continue;
      if (ending == SectorLookupResult::kReadFailed) lookup.error = lastReadError;
      lookup.result = ending;
    }
  }
  return false;
}

bool D88Image::StepListing(ChainWalk* walks, int32_t group, bool pastRange, int32_t got,
                           const SectorRecordHeader& record, int32_t firstWalk,
                           int32_t firstIndex) {
  ChainWalk::SweepState& state = walks[group].sweep_;
  if (pastRange) return false;
  for (int32_t w = group; w >= 0; w = walks[w].sweep_.member) {
    ChainWalk& walk = walks[w];
    if (walk.sweep_.done) continue;
    if (got != kSectorHeaderSize) {
      walk.readFailed = got < 0;
      walk.error = got < 0 ? lastReadError : 0;
      continue;
    }
    if (walk.visit != nullptr) {
      walk.visit(walk.context, w, walk.listed, record, firstWalk, firstIndex);
    }
    if (++walk.listed >= walk.maxRecords) {
      walk.sweep_.done = true;
      --state.live;
    }
  }
  return got == kSectorHeaderSize && state.live > 0 && state.position != record.SectorCount() - 1;
}

bool D88Image::SweepApart(ChainWalk* walks, int32_t count) {
  // Few walks (the plan's tracks, a single read) are sorted here by their
  // starts; more go to the general sweep.
  constexpr int32_t kMostApart = 32;
  if (count > kMostApart) return false;
  int32_t order[kMostApart];
  int32_t walking = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (walks[i].listing) return false;
    if (walks[i].sweep_.done) continue;  // it never steps
    int32_t at = walking++;
    for (; at > 0 && walks[order[at - 1]].start > walks[i].start; --at) order[at] = order[at - 1];
    order[at] = i;
  }
  const SystemError readErrorBefore = readError;
  const SystemError lastReadErrorBefore = lastReadError;
  for (int32_t k = 0; k < walking; ++k) {
    const int64_t start = walks[order[k]].start;
    const int64_t limit = k + 1 < walking ? walks[order[k + 1]].start : INT64_MAX;
    // Where the walk's track, and the tracks of the walks that follow it
    // track by track, end: the first read takes them all, and no more.
    walkRead = 0;
    if (start < windowStart || start + kSectorHeaderSize > windowStart + windowLength) {
      int64_t end = TrackEndAfter(start);
      for (int32_t j = k + 1; end > 0 && j < walking && walks[order[j]].start == end; ++j) {
        const int64_t after = TrackEndAfter(end);
        if (after < 0 || after - start > kWindowSize) break;
        end = after;
      }
      if (end > start && end - start <= kWindowSize) walkRead = static_cast<int32_t>(end - start);
    }
    const bool apart = WalkAlone(&walks[order[k]], limit);
    walkRead = 0;
    if (!apart) {
      readError = readErrorBefore;
      lastReadError = lastReadErrorBefore;
      return false;
    }
  }
  return true;
}

// More records than any track holds (26 of 128 bytes on a 2HD disk).
constexpr int32_t kLongestWalkAlone = 64;

bool D88Image::WalkAlone(ChainWalk* walk, int64_t limit) {
  // With the IDs looked for in rising order and none twice (a track's R
  // numbers), a record below the first lookup not found yet matches none,
  // one equal to it matches it, and any other is found by a binary search;
  // otherwise each record is matched against every lookup.
  constexpr int32_t kMostKeyed = 64;
  uint32_t keys[kMostKeyed];
  bool taken[kMostKeyed] = {};
  SectorLookup* const lookups = walk->lookups;
  const int32_t lookupCount = walk->lookupCount;
  bool keyed = lookupCount <= kMostKeyed;
  if (keyed) {
    uint32_t outOfRange = 0;
    uint32_t falls = 0;
    uint32_t before = 0;
    for (int32_t k = 0; k < lookupCount; ++k) {
      const SectorId& id = lookups[k].id;
      const uint32_t c = static_cast<uint32_t>(id.c), h = static_cast<uint32_t>(id.h),
                     r = static_cast<uint32_t>(id.r), n = static_cast<uint32_t>(id.n);
      // A value outside 0..255 (a negative one too, as unsigned) matches
      // no record; as a key that rises with the ID, the bytes from the top.
      outOfRange |= c | h | r | n;
      const uint32_t key = c << 24 | h << 16 | r << 8 | n;
      falls |= static_cast<uint32_t>(k > 0) & static_cast<uint32_t>(key <= before);
      keys[k] = before = key;
    }
    keyed = outOfRange <= 255 && falls == 0;
  }
  // The window as locals: the stores into lookups below could alias its
  // fields, which would then be loaded again for every record.
  const int64_t size = fileSize;
  int64_t windowAt = windowStart;
  int64_t windowEnd = windowStart + windowLength;
  int32_t unresolved = lookupCount;
  int32_t first = 0;  // with keys: the first lookup not found yet
  SectorLookupResult ending = SectorLookupResult::kNotOnTrack;
  int64_t offset = walk->start;
  SectorRecordHeader read;  // a header the window did not hold
  for (int32_t position = 0;; ++position) {
    if (offset > kLastOffset) {
      if (offset + kSectorHeaderSize > size) ending = SectorLookupResult::kEndedByTheFile;
      break;
    }
    // The header where it lies in the window, most of the time; else read.
    const uint8_t* header;
    if (offset >= windowAt && offset + kSectorHeaderSize <= windowEnd) {
      header = window + (offset - windowAt);
    } else {
      const int32_t got = ReadRecordHeader(offset, &read, position == 0);
      windowAt = windowStart;
      windowEnd = windowStart + windowLength;
      if (got != kSectorHeaderSize) {
        ending = got < 0         ? SectorLookupResult::kReadFailed
                 : position == 0 ? SectorLookupResult::kTrackPastEnd
                                 : SectorLookupResult::kEndedByTheFile;
        break;
      }
      header = read.bytes;
    }
    const int32_t sectorCount = d88::ReadLE16(header + 4);
    if (sectorCount == 0) break;
    const int32_t dataSize = d88::ReadLE16(header + 14);
    const int64_t dataStart = offset + kSectorHeaderSize;
    int32_t match = -1;
    if (keyed) {
      const uint32_t key = uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 |
                           uint32_t{header[2]} << 8 | header[3];
      if (key == keys[first]) {
        match = first;
      } else if (key > keys[first]) {
        int32_t low = first + 1, high = lookupCount;
        while (low < high) {
          const int32_t middle = low + (high - low) / 2;
          if (keys[middle] < key) {
            low = middle + 1;
          } else {
            high = middle;
          }
        }
        if (low < lookupCount && keys[low] == key && !taken[low]) match = low;
      }
      if (match >= 0) {
        taken[match] = true;
        while (first < lookupCount && taken[first]) ++first;
      }
    } else {
      const SectorId id{header[0], header[1], header[2], header[3]};
      for (int32_t k = 0; k < lookupCount; ++k) {
        if (lookups[k].result == SectorLookupResult::kNotOnTrack && lookups[k].id == id) {
          match = k;
          break;
        }
      }
    }
    if (match >= 0) {
      // The lookup gets the record whole, and its data: in place in the
      // window, most of the time, here rather than through DeliverData,
      // whose checks cost a scan a tenth of its instructions.
      SectorLookup& lookup = lookups[match];
      lookup.result = SectorLookupResult::kFound;
      SectorRecordHeader& record = lookup.record;
      std::memcpy(record.bytes, header, kSectorHeaderSize);
      record.offset = offset;
      const int64_t inFile = size - dataStart;
      record.dataInFile =
          static_cast<int32_t>(inFile < dataSize ? (inFile > 0 ? inFile : 0) : dataSize);
      --unresolved;
      const int32_t wanted = dataSize < lookup.dataWanted ? dataSize : lookup.dataWanted;
      if (wanted > 0 && dataStart + wanted <= windowEnd && dataStart >= windowAt) {
        const uint8_t* bytes = window + (dataStart - windowAt);
        lookup.dataGot = wanted;
        lookup.error = 0;
        if (lookup.data != nullptr) {
          std::memcpy(lookup.data, bytes, static_cast<size_t>(wanted));
        } else if (lookup.digest) {
          lookup.firstByte = bytes[0];
          lookup.oneValue = OneValue(bytes, static_cast<size_t>(wanted));
        } else {
          lookup.dataGot = 0;
        }
      } else {
        // A read of the data may move the window: `header` is not used
        // after it.
        DeliverData(lookup, record);
        windowAt = windowStart;
        windowEnd = windowStart + windowLength;
      }
      // Every other lookup of the ID takes the record too; with keys, none.
      for (int32_t more = match + 1; !keyed && more < lookupCount; ++more) {
        SectorLookup& also = lookups[more];
        if (also.result != SectorLookupResult::kNotOnTrack || also.id != lookup.id) continue;
        also.result = SectorLookupResult::kFound;
        also.record = record;
        DeliverData(also, record);
        --unresolved;
        windowAt = windowStart;
        windowEnd = windowStart + windowLength;
      }
      if (unresolved == 0) {
        walk->sweep_.done = true;
        return true;
      }
    }
    if (position == sectorCount - 1) break;
    offset = dataStart + dataSize;
    // A long walk (a chain made to be slow) is the general sweep's, which
    // passes runs of copies of a record at once.
    if (offset >= limit || position >= kLongestWalkAlone) return false;
  }
  walk->sweep_.done = true;
  for (int32_t k = 0; k < lookupCount; ++k) {
    SectorLookup& lookup = lookups[k];
    if (lookup.result != SectorLookupResult::kNotOnTrack) continue;
    if (ending == SectorLookupResult::kReadFailed) lookup.error = lastReadError;
    lookup.result = ending;
  }
  return true;
}

void D88Image::Sweep(ChainWalk* walks, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    ChainWalk& walk = walks[i];
    walk.listed = 0;
    walk.readFailed = false;
    walk.error = 0;
    walk.sweep_ = ChainWalk::SweepState();
    walk.sweep_.unresolved = walk.lookupCount;
    for (int32_t k = 0; walk.lookups != nullptr && k < walk.lookupCount; ++k) {
      SectorLookup& lookup = walk.lookups[k];
      lookup.result =
          walk.start < 0 ? SectorLookupResult::kTrackAbsent : SectorLookupResult::kNotOnTrack;
      lookup.dataGot = 0;
      lookup.error = 0;
    }
    const bool walks = walk.listing ? walk.maxRecords > 0 : walk.lookupCount > 0;
    if (file == platform::kNoFile || walk.start < 0 || !walks) continue;
    // A group of its own, until it meets others.
    walk.sweep_.group = i;
    walk.sweep_.lastMember = i;
    walk.sweep_.members = 1;
    walk.sweep_.live = 1;
    walk.sweep_.done = false;
    walk.sweep_.next = walk.start;
  }
  if (SweepApart(walks, count)) return;
  if (lookupIndex == nullptr) {
    void* room = std::malloc(sizeof(LookupIndex));
    if (room == nullptr) std::abort();
    lookupIndex = ::new (room) LookupIndex();
  }
  lookupIndex->Index(walks, count);
  const LookupIndex& index = *lookupIndex;
  WalkHeap heap(walks);
  for (int32_t i = 0; i < count; ++i) {
    if (walks[i].sweep_.group == i) heap.Push(i);
  }
  while (!heap.Empty()) {
    // Every group waiting at the lowest offset, those that step alike
    // joined into one.
    const int64_t offset = walks[heap.Top()].sweep_.next;
    int32_t batch = -1;
    int32_t tail = -1;
    int32_t beforeTail = -1;
    while (!heap.Empty() && walks[heap.Top()].sweep_.next == offset) {
      const int32_t group = heap.Pop();
      walks[group].sweep_.batch = -1;
      if (tail >= 0 && walks[tail].listing == walks[group].listing &&
          walks[tail].sweep_.position == walks[group].sweep_.position) {
        const int32_t kept = JoinGroups(walks, tail, group);
        if (kept != tail) {
          (beforeTail >= 0 ? walks[beforeTail].sweep_.batch : batch) = kept;
          tail = kept;
        }
        continue;
      }
      (tail >= 0 ? walks[tail].sweep_.batch : batch) = group;
      beforeTail = tail;
      tail = group;
    }

    // A group alone at its record steps on by itself, off the heap, until
    // it reaches the record the next group waits at.
    const int64_t meeting = heap.Empty() ? INT64_MAX : walks[heap.Top()].sweep_.next;
    for (int64_t at = offset;;) {
      // Worth trying where the last record held nothing any group of the
      // batch looks for, and the batch is of lookups alone.
      bool passing = true;
      for (int32_t g = batch; g >= 0 && passing; g = walks[g].sweep_.batch) {
        passing = !walks[g].listing && !walks[g].sweep_.foundHere;
      }
      if (passing) {
        at = PassRecords(walks, batch, index, at, meeting);
        if (at >= meeting) {
          for (int32_t g = batch; g >= 0;) {
            const int32_t following = walks[g].sweep_.batch;
            walks[g].sweep_.next = at;
            heap.Push(g);
            g = following;
          }
          break;
        }
      }
      // The record they all wait at, read once.
      const bool pastRange = at > kLastOffset;
      SectorRecordHeader record;
      // The groups of a batch stand at one record: at the first of a walk
      // where the first group's position is 0.
      const int32_t got =
          pastRange ? 0 : ReadRecordHeader(at, &record, walks[batch].sweep_.position == 0);
      int32_t firstWalk = -1;
      for (int32_t g = batch; g >= 0 && walks[g].listing; g = walks[g].sweep_.batch) {
        for (int32_t w = g; w >= 0; w = walks[w].sweep_.member) {
          if (!walks[w].sweep_.done && (firstWalk < 0 || w < firstWalk)) firstWalk = w;
        }
      }
      const int32_t firstIndex = firstWalk >= 0 ? walks[firstWalk].listed : 0;
      // The lookups that look for the record's ID, found once for the batch.
      const int32_t candidates = got == kSectorHeaderSize ? index.First(record) : -1;
      const int32_t sectorCount = got == kSectorHeaderSize ? record.SectorCount() : 0;

      // The groups that go on all wait at the next record: they stay one
      // batch, in their order, and step on together off the heap until
      // they reach the record another group waits at.
      const int64_t next = got == kSectorHeaderSize ? RecordEnd(record) : -1;
      int32_t going = -1;
      int32_t goingTail = -1;
      for (int32_t g = batch; g >= 0;) {
        ChainWalk::SweepState& state = walks[g].sweep_;
        const int32_t following = state.batch;
        // A record no lookup looks for, whose count ends no walk here,
        // changes nothing for a group of lookups: it steps on (as in
        // PassRecords).
        const bool listing = walks[g].listing;
        const bool passes =
            candidates < 0 && sectorCount != 0 && !listing && state.position != sectorCount - 1;
        if (passes) state.foundHere = false;
        const bool goesOn =
            passes ||
            (listing ? StepListing(walks, g, pastRange, got, record, firstWalk, firstIndex)
                     : StepLookups(walks, g, index, candidates, at, pastRange, got, record));
        if (goesOn) {
          ++state.position;
          state.next = next;
          state.batch = -1;
          (goingTail >= 0 ? walks[goingTail].sweep_.batch : going) = g;
          goingTail = g;
        }
        g = following;
      }
      if (going < 0) break;
      if (next >= meeting) {
        for (int32_t g = going; g >= 0;) {
          const int32_t following = walks[g].sweep_.batch;
          heap.Push(g);
          g = following;
        }
        break;
      }
      batch = going;
      at = next;
    }
  }
}

namespace {

// Where a listing by one walk puts its records: as IDs or as whole headers.
struct ListedInto {
  uint8_t* ids = nullptr;  // 4 bytes each
  SectorRecordHeader* records = nullptr;
};

void KeepListed(void* context, int32_t, int32_t index, const SectorRecordHeader& record, int32_t,
                int32_t) {
  const ListedInto& into = *static_cast<const ListedInto*>(context);
  if (into.ids != nullptr) std::memcpy(into.ids + 4 * index, record.bytes, 4);
  if (into.records != nullptr) into.records[index] = record;
}

}  // namespace

int32_t D88Image::ListTrack(int32_t track, int32_t maxRecords, uint8_t* ids,
                            SectorRecordHeader* records) {
  // The sweep's steps, on one walk: the listing rules are written once.
  ListedInto into{ids, records};
  ChainWalk walk;
  walk.start = TrackStart(track);
  walk.listing = true;
  walk.maxRecords = maxRecords;
  walk.visit = KeepListed;
  walk.context = &into;
  Sweep(&walk, 1);
  return walk.listed;
}

int32_t D88Image::ReadTrackIds(int32_t track, uint8_t* dest, int32_t maxBytes) {
  if (maxBytes < 4) return 0;
  return 4 * ListTrack(track, maxBytes / 4, dest, nullptr);
}

int32_t D88Image::ReadTrackRecords(int32_t track, SectorRecordHeader* dest, int32_t maxRecords) {
  return ListTrack(track, maxRecords, nullptr, dest);
}

}  // namespace quorlin
