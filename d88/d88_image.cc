// The format: the file header, the images, the track table and the steps
// from one sector to the next.
#include "d88/d88_image.h"

#include <cstdlib>
#include <cstring>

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

}  // namespace

D88Image::~D88Image() {
  CloseFile();
  std::free(walkStates);
  std::free(soughtIds);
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
  memory = other.memory;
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
  firstHeaderKept = other.firstHeaderKept;
  std::memcpy(firstHeader, other.firstHeader, sizeof firstHeader);
  windowStart = other.windowStart;
  windowLength = other.windowLength;
  windowReachesEnd = other.windowReachesEnd;
  if (other.windowData == other.window) {
    windowData = window;
    std::memcpy(window, other.window, static_cast<size_t>(windowLength > 0 ? windowLength : 0));
  } else {
    windowData = other.windowData;  // the bytes in memory
  }
  // The file is this instance's now: the other is as after Close().
  other.file = platform::kNoFile;
  other.memory = nullptr;
  other.Close();
  other.diskName[0] = '\0';
  other.imageSize = 0;
  other.imageStart = -1;
}

void D88Image::CloseFile() {
  platform::Close(file);
  file = platform::kNoFile;
  memory = nullptr;
  windowData = window;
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

bool D88Image::OpenOpened(intptr_t opened, const FileId& id, int64_t size) {
  CloseFile();
  openError = 0;
  file = opened;
  fileSize = size;
  identity = id;
  ScanImages();
  return true;
}

bool D88Image::OpenBytes(const uint8_t* bytes, int64_t size, const FileId& file) {
  OpenBytes(bytes, size);
  identity = file;
  return true;
}

bool D88Image::OpenUnread(const FileId& file, SystemError error) {
  OpenBytes(nullptr, 0, file);
  imageCount = 0;
  unreadHeader = 0;
  headerError = error;
  return true;
}

bool D88Image::StartsAsD88() const {
  if (!IsOpen() || !firstHeaderKept) return false;
  const uint8_t protect = firstHeader[0x1A];
  const uint8_t media = firstHeader[0x1B];
  if (protect != 0x00 && protect != 0x10) return false;
  if (media != 0x00 && media != 0x10 && media != 0x20 && media != 0x30 && media != 0x40) {
    return false;
  }
  const uint32_t size = d88::ReadLE32(firstHeader + kImageSizeOffset);
  if (size < static_cast<uint32_t>(kHeaderSize)) return false;
  // The table ends where the first track starts: a table of 160 tracks at
  // 0x2A0, the bytes after it a record's.
  constexpr uint32_t kShortTableEnd = 0x20 + 4 * 160;
  uint32_t tableEnd = static_cast<uint32_t>(kHeaderSize);
  for (int32_t track = 0; track < kTrackCount; ++track) {
    const uint32_t at = 0x20 + 4 * static_cast<uint32_t>(track);
    if (at >= tableEnd) break;
    const uint32_t entry = d88::ReadLE32(firstHeader + at);
    if (entry == 0) continue;
    if (entry < kShortTableEnd || entry >= size) return false;
    tableEnd = entry < tableEnd ? entry : tableEnd;
  }
  return true;
}

int32_t D88Image::ReadFileBytes(int64_t offset, uint8_t* dest, int32_t size) {
  // The first header's bytes, kept since the open, cost no system read.
  if (firstHeaderKept && offset >= 0 && size >= 0 && offset + size <= kHeaderSize) {
    std::memcpy(dest, firstHeader + offset, static_cast<size_t>(size));
    return size;
  }
  return ReadAt(offset, dest, size, false);
}

bool D88Image::OpenBytes(const uint8_t* bytes, int64_t size) {
  CloseFile();
  openError = 0;
  // Bytes in memory are the window, whole: no read ever goes elsewhere.
  static const uint8_t kNoBytes[1] = {};
  memory = bytes != nullptr && size > 0 ? bytes : kNoBytes;
  fileSize = bytes != nullptr && size > 0 ? size : 0;
  windowData = memory;
  windowStart = 0;
  windowLength = fileSize;
  windowReachesEnd = true;
  identity = FileId();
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
  if (!IsOpen()) return false;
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

int64_t D88Image::TrackStart(int32_t track) const {
  if (!IsOpen() || track < 0 || track >= kTrackCount) return -1;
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

}  // namespace quorlin
