// The window: every byte of the file the reader uses comes through it, from
// the system a window at a time, or from the bytes in memory it was opened
// on.
#include <cstring>

#include "d88/d88_image.h"
#include "platform/files.h"

namespace quorlin {

int32_t D88Image::ReadAt(int64_t offset, uint8_t* dest, int32_t size, bool windowed) {
  // Nothing lies outside the file as it was opened; checked first, so that
  // no offset below can overflow.
  if (size <= 0 || offset < 0 || offset >= fileSize) return 0;
  // Never past the file's size at open.
  if (size > fileSize - offset) size = static_cast<int32_t>(fileSize - offset);
  const int64_t windowEnd = windowStart + windowLength;
  if (offset >= windowStart && (offset + size <= windowEnd || windowReachesEnd)) {
    return CopyFromWindow(offset, dest, size);
  }
  platform::Error error = 0;
  if (windowed && size <= kWindowSize) {
    // A read of its own size from the offset on, or more where more is
    // asked: the records after it come next.
    int64_t wanted = size > kReadSize ? size : kReadSize;
    if (fileSize - offset < wanted) wanted = fileSize - offset;
    windowStart = offset;
    windowLength = platform::ReadAt(file, offset, window, static_cast<int32_t>(wanted), &error);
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

int32_t D88Image::CopyFromWindow(int64_t offset, uint8_t* dest, int32_t size) const {
  const int64_t available = windowStart + windowLength - offset;
  if (available <= 0) return 0;
  const int32_t copied = available < size ? static_cast<int32_t>(available) : size;
  std::memcpy(dest, windowData + (offset - windowStart), static_cast<size_t>(copied));
  return copied;
}

int32_t D88Image::ReadRecordHeader(int64_t offset, SectorRecordHeader* record) {
  // A walk reads header after header where the window holds them.
  if (const uint8_t* bytes = InWindow(offset, kSectorHeaderSize)) {
    std::memcpy(record->bytes, bytes, kSectorHeaderSize);
  } else {
    const int32_t got = ReadAt(offset, record->bytes, kSectorHeaderSize);
    if (got != kSectorHeaderSize) return got;
  }
  record->offset = offset;
  const int64_t dataStart = offset + kSectorHeaderSize;
  const int64_t inFile = fileSize > dataStart ? fileSize - dataStart : 0;
  record->dataInFile =
      static_cast<int32_t>(inFile < record->DataSize() ? inFile : record->DataSize());
  return kSectorHeaderSize;
}

int32_t D88Image::ReadRecordData(const SectorRecordHeader& record, uint8_t* dest,
                                 int32_t maxBytes) {
  return CopyRecordData(record, dest, maxBytes);
}

int32_t D88Image::ReadRecordData(const SectorRecordHeader& record, uint8_t* dest, int32_t maxBytes,
                                 SystemError* error) {
  const int32_t got = CopyRecordData(record, dest, maxBytes);
  *error = got < 0 ? lastReadError : 0;
  return got;
}

int32_t D88Image::CopyRecordData(const SectorRecordHeader& record, uint8_t* dest,
                                 int32_t maxBytes) {
  // A record from outside the file, or a made-up one, holds nothing.
  if (maxBytes <= 0 || record.offset < 0 || record.offset > fileSize - kSectorHeaderSize) return 0;
  const int32_t dataSize = record.DataSize();
  const int32_t wanted = dataSize < maxBytes ? dataSize : maxBytes;
  const int64_t start = record.offset + kSectorHeaderSize;
  if (const uint8_t* bytes = InWindow(start, wanted)) {
    std::memcpy(dest, bytes, static_cast<size_t>(wanted));
    return wanted;
  }
  return ReadAt(start, dest, wanted);
}

namespace {

// Whether the `count` bytes at `bytes` (at least 1) all equal the first.
bool OneValue(const uint8_t* bytes, size_t count) {
  return std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

}  // namespace

void D88Image::DeliverData(SectorLookup& lookup, const SectorRecordHeader& record) {
  if (lookup.data != nullptr) {
    lookup.dataGot = CopyRecordData(record, lookup.data, lookup.dataWanted);
    lookup.error = lookup.dataGot < 0 ? lastReadError : 0;
    return;
  }
  if (!lookup.digest) return;
  lookup.oneValue = false;
  lookup.firstByte = 0;
  lookup.error = 0;
  // What CopyRecordData would copy, read through the window a part at a
  // time and looked at, never kept.
  const int32_t maxBytes = lookup.dataWanted;
  if (maxBytes <= 0 || record.offset < 0 || record.offset > fileSize - kSectorHeaderSize) {
    lookup.dataGot = 0;
    return;
  }
  const int32_t dataSize = record.DataSize();
  const int32_t wanted = dataSize < maxBytes ? dataSize : maxBytes;
  const int64_t start = record.offset + kSectorHeaderSize;
  // Where the window holds them all, looked at in place.
  if (const uint8_t* bytes = wanted > 0 ? InWindow(start, wanted) : nullptr) {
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

}  // namespace quorlin
