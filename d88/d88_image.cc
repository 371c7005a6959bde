#include "d88/d88_image.h"

#include <cstring>

#include "d88/little_endian.h"
#include "platform/files.h"

namespace quorlin {

namespace {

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

D88Image::~D88Image() { CloseFile(); }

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
  windowStart = other.windowStart;
  windowLength = other.windowLength;
  windowReachesEnd = other.windowReachesEnd;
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

  // The scan read this header in full; it can only fail if the file has
  // shrunk since, and then the image is not made current.
  uint8_t header[kHeaderSize];
  if (ReadAt(imageOffsets[index], header, kHeaderSize, false) != kHeaderSize) return false;
  imageStart = imageOffsets[index];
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

void D88Image::SetSectorRange(int32_t first, int32_t last) {
  firstSector = first;
  lastSector = last;
}

int32_t D88Image::ReadAt(int64_t offset, uint8_t* dest, int32_t size, bool windowed) {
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
      const int32_t wanted =
          fileSize - offset < kWindowSize ? static_cast<int32_t>(fileSize - offset) : kWindowSize;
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
  const int32_t entry = trackTable[track];
  // 0 marks an absent track; an entry with its top bit set is negative and
  // would point before the image, so it is absent too.
  if (entry <= 0 || entry > imageSize) return -1;
  const int64_t start = static_cast<int64_t>(imageStart) + entry;
  return start <= INT32_MAX ? start : -1;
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

int32_t D88Image::ReadRecordHeader(int64_t offset, SectorRecordHeader* record) {
  const int32_t got = ReadAt(offset, record->bytes, kSectorHeaderSize);
  if (got != kSectorHeaderSize) return got;
  record->offset = offset;
  const int64_t dataStart = offset + kSectorHeaderSize;
  const int64_t inFile = fileSize > dataStart ? fileSize - dataStart : 0;
  record->dataInFile =
      static_cast<int32_t>(inFile < record->DataSize() ? inFile : record->DataSize());
  return got;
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
  // A record from outside the file, or a made-up one, holds nothing.
  if (maxBytes <= 0 || record.offset < 0 || record.offset > fileSize - kSectorHeaderSize) return 0;
  const int32_t dataSize = record.DataSize();
  return ReadAt(record.offset + kSectorHeaderSize, dest, dataSize < maxBytes ? dataSize : maxBytes);
}

int32_t D88Image::ReadRecordData(const SectorRecordHeader& record, uint8_t* dest, int32_t maxBytes,
                                 SystemError* error) {
  const int32_t got = ReadRecordData(record, dest, maxBytes);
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

namespace {

// A bit for `id`, the same for equal IDs; values outside 0..255 never match
// a record, whatever bit they get.
uint64_t IdBit(const SectorId& id) {
  const uint32_t mixed =
      static_cast<uint32_t>(id.c) * 0x9E3779B1u ^ static_cast<uint32_t>(id.h) * 0x85EBCA77u ^
      static_cast<uint32_t>(id.r) * 0xC2B2AE3Du ^ static_cast<uint32_t>(id.n) * 0x27D4EB2Fu;
  return uint64_t{1} << (mixed >> 26);
}

}  // namespace

// The sweep's heap of walk groups, each named by its first walk, ordered by
// the offset they wait at; element k is kept in walks[k].sweep_.heap.
class D88Image::WalkHeap {
 public:
  explicit WalkHeap(ChainWalk* walks) : walks_(walks) {}
  bool Empty() const { return size_ == 0; }
  int32_t Top() const { return walks_[0].sweep_.heap; }
  void Push(int32_t walk) {
    int32_t at = size_++;
    while (at > 0) {
      const int32_t parent = (at - 1) / 2;
      if (!Less(walk, walks_[parent].sweep_.heap)) break;
      walks_[at].sweep_.heap = walks_[parent].sweep_.heap;
      at = parent;
    }
    walks_[at].sweep_.heap = walk;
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
  bool Less(int32_t a, int32_t b) const { return walks_[a].sweep_.next < walks_[b].sweep_.next; }
  ChainWalk* walks_;
  int32_t size_ = 0;
};

bool D88Image::StepLookups(ChainWalk* walk, int64_t offset, bool pastRange, int32_t got,
                           const SectorRecordHeader& record) {
  if (pastRange) {
    if (offset + kSectorHeaderSize > fileSize)
      walk->sweep_.ending = SectorLookupResult::kEndedByTheFile;
    return false;
  }
  if (got != kSectorHeaderSize) {
    if (got < 0) {
      walk->sweep_.ending = SectorLookupResult::kReadFailed;
      for (int32_t i = 0; i < walk->lookupCount; ++i) {
        if (walk->lookups[i].result == SectorLookupResult::kNotOnTrack) {
          walk->lookups[i].error = lastReadError;
        }
      }
    } else {
      walk->sweep_.ending = walk->sweep_.position == 0 ? SectorLookupResult::kTrackPastEnd
                                                       : SectorLookupResult::kEndedByTheFile;
    }
    return false;
  }
  const int32_t sectorCount = record.SectorCount();
  if (sectorCount == 0) return false;
  const SectorId id = record.Id();
  const bool mayMatch = (walk->sweep_.idBits & IdBit(id)) != 0;
  for (int32_t i = 0; mayMatch && i < walk->lookupCount; ++i) {
    SectorLookup& lookup = walk->lookups[i];
    if (lookup.result != SectorLookupResult::kNotOnTrack || !(lookup.id == id)) continue;
    lookup.result = SectorLookupResult::kFound;
    lookup.record = record;
    --walk->sweep_.unresolved;
    if (lookup.data != nullptr) {
      lookup.dataGot = ReadRecordData(record, lookup.data, lookup.dataWanted, &lookup.error);
    }
  }
  if (walk->sweep_.unresolved == 0 || walk->sweep_.position == sectorCount - 1) return false;
  ++walk->sweep_.position;
  return true;
}

bool D88Image::StepListing(ChainWalk* walks, int32_t index, bool pastRange, int32_t got,
                           const SectorRecordHeader& record, int32_t firstWalk,
                           int32_t firstIndex) {
  ChainWalk* walk = &walks[index];
  if (pastRange) return false;
  if (got != kSectorHeaderSize) {
    walk->readFailed = got < 0;
    walk->error = got < 0 ? lastReadError : 0;
    return false;
  }
  if (walk->visit != nullptr) {
    walk->visit(walk->context, index, walk->listed, record, firstWalk, firstIndex);
  }
  ++walk->listed;
  if (walk->sweep_.position == record.SectorCount() - 1) return false;
  ++walk->sweep_.position;
  return walk->listed < walk->maxRecords;
}

void D88Image::Sweep(ChainWalk* walks, int32_t count) {
  WalkHeap heap(walks);
  bool anyListing = false;
  for (int32_t i = 0; i < count; ++i) {
    ChainWalk& walk = walks[i];
    walk.listed = 0;
    walk.readFailed = false;
    walk.error = 0;
    walk.sweep_.position = 0;
    walk.sweep_.groupNext = -1;
    walk.sweep_.unresolved = walk.lookupCount;
    walk.sweep_.ending = SectorLookupResult::kNotOnTrack;
    walk.sweep_.idBits = 0;
    for (int32_t k = 0; walk.lookups != nullptr && k < walk.lookupCount; ++k) {
      SectorLookup& lookup = walk.lookups[k];
      walk.sweep_.idBits |= IdBit(lookup.id);
      lookup.result =
          walk.start < 0 ? SectorLookupResult::kTrackAbsent : SectorLookupResult::kNotOnTrack;
      lookup.dataGot = 0;
      lookup.error = 0;
    }
    const bool walks = walk.listing ? walk.maxRecords > 0 : walk.lookupCount > 0;
    if (file == platform::kNoFile || walk.start < 0 || !walks) continue;
    anyListing |= walk.listing;
    walk.sweep_.next = walk.start;
    heap.Push(i);
  }
  while (!heap.Empty()) {
    // Every group waiting at the lowest offset becomes one.
    const int32_t leader = heap.Pop();
    const int64_t offset = walks[leader].sweep_.next;
    if (!heap.Empty() && walks[heap.Top()].sweep_.next == offset) {
      int32_t tail = leader;
      while (walks[tail].sweep_.groupNext >= 0) tail = walks[tail].sweep_.groupNext;
      while (!heap.Empty() && walks[heap.Top()].sweep_.next == offset) {
        walks[tail].sweep_.groupNext = heap.Pop();
        while (walks[tail].sweep_.groupNext >= 0) tail = walks[tail].sweep_.groupNext;
      }
    }

    // The record they all wait at, read once.
    const bool pastRange = offset > kLastOffset;
    SectorRecordHeader record;
    const int32_t got = pastRange ? 0 : ReadRecordHeader(offset, &record);
    int32_t firstWalk = -1;
    for (int32_t w = anyListing ? leader : -1; w >= 0; w = walks[w].sweep_.groupNext) {
      if (walks[w].listing && (firstWalk < 0 || w < firstWalk)) firstWalk = w;
    }
    const int32_t firstIndex = firstWalk >= 0 ? walks[firstWalk].listed : 0;
    const int64_t nextRecord = got == kSectorHeaderSize ? RecordEnd(record) : -1;

    int32_t survivors = -1;
    int32_t last = -1;
    for (int32_t w = leader; w >= 0;) {
      const int32_t following = walks[w].sweep_.groupNext;
      ChainWalk& walk = walks[w];
      const bool goesOn = walk.listing
                              ? StepListing(walks, w, pastRange, got, record, firstWalk, firstIndex)
                              : StepLookups(&walk, offset, pastRange, got, record);
      walk.sweep_.groupNext = -1;
      if (goesOn) {
        walk.sweep_.next = nextRecord;
        if (last < 0) {
          survivors = w;
        } else {
          walks[last].sweep_.groupNext = w;
        }
        last = w;
      } else if (!walk.listing) {
        for (int32_t k = 0; k < walk.lookupCount; ++k) {
          if (walk.lookups[k].result == SectorLookupResult::kNotOnTrack) {
            walk.lookups[k].result = walk.sweep_.ending;
          }
        }
      }
      w = following;
    }
    if (survivors >= 0) heap.Push(survivors);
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
