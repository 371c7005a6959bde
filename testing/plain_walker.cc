/*
 * Answers questions about a D88 file by walking its raw bytes. The constructor finds where the
 * images start; TrackStart turns an image and a track into a file offset, from which Find and List
 * step from record to record, and Data copies out the data of a record at such an offset. Offsets
 * are 64-bit and count from the start of the file. Le16 and Le32 check no bounds, so their callers
 * have to know that the bytes are there.
 */
#include "testing/plain_walker.h"

namespace d88test {

namespace {

constexpr int64_t kHeader = 0x2B0;
constexpr int64_t kRecordHeader = 16;
constexpr int64_t kLastOffset = 0x7FFFFFFF;

}  // namespace

uint32_t PlainWalker::Le16(int64_t at) const {
  const size_t i = static_cast<size_t>(at);
  return static_cast<uint32_t>(file_[i] | file_[i + 1] << 8);
}

int32_t PlainWalker::Le32(int64_t at) const {
  const size_t i = static_cast<size_t>(at);
  const uint32_t value =
      static_cast<uint32_t>(file_[i]) | static_cast<uint32_t>(file_[i + 1]) << 8 |
      static_cast<uint32_t>(file_[i + 2]) << 16 | static_cast<uint32_t>(file_[i + 3]) << 24;
  return static_cast<int32_t>(value);
}

PlainWalker::PlainWalker(const std::vector<uint8_t>& file) : file_(file) {
  const int64_t size = static_cast<int64_t>(file.size());
  int64_t offset = 0;
  while (images_.size() < 64 && offset + kHeader <= size) {
    images_.push_back(offset);
    const int32_t imageSize = Le32(offset + 0x1C);
    // A size below a header, a negative one too, cannot lead on to another image, so this one
    // stays listed as the last.
    if (imageSize < kHeader) break;
    offset += imageSize;
    if (offset > kLastOffset) break;
  }
}

int64_t PlainWalker::TrackStart(int32_t image, int32_t track) const {
  if (image < 0 || image >= ImageCount() || track < 0 || track > 163) return -1;
  const int64_t at = ImageOffset(image);
  // The 164 entries end at 0x20 + 4 * 164 = 0x2B0, inside the header the constructor found in the
  // file, so this read needs no check of its own.
  const int32_t entry = Le32(at + 0x20 + 4 * track);
  const int32_t imageSize = Le32(at + 0x1C);
  if (entry <= 0 || entry > imageSize) return -1;
  const int64_t start = at + entry;
  return start <= kLastOffset ? start : -1;
}

PlainWalker::Found PlainWalker::Find(int32_t image, int32_t track,
                                     const quorlin::SectorId& id) const {
  using quorlin::SectorLookupResult;
  Found found;
  int64_t offset = TrackStart(image, track);
  if (offset < 0) return found;
  const int64_t size = static_cast<int64_t>(file_.size());
  for (uint32_t position = 0;; ++position) {
    if (offset > kLastOffset) {
      found.result = offset + kRecordHeader > size ? SectorLookupResult::kEndedByTheFile
                                                   : SectorLookupResult::kNotOnTrack;
      return found;
    }
    if (offset + kRecordHeader > size) {
      found.result =
          position == 0 ? SectorLookupResult::kTrackPastEnd : SectorLookupResult::kEndedByTheFile;
      return found;
    }
    const uint32_t count = Le16(offset + 4);
    found.result = SectorLookupResult::kNotOnTrack;
    if (count == 0) return found;
    const uint8_t* header = file_.data() + offset;
    if (id.c == header[0] && id.h == header[1] && id.r == header[2] && id.n == header[3]) {
      const int64_t dataSize = Le16(offset + 14);
      const int64_t inFile = size - offset - kRecordHeader;
      found.result = SectorLookupResult::kFound;
      found.offset = offset;
      found.dataInFile = static_cast<int32_t>(inFile < 0          ? 0
                                              : inFile < dataSize ? inFile
                                                                  : dataSize);
      return found;
    }
    // The count is read afresh from each record: with 2 in the second record, position 1 ends the
    // walk.
    if (position == count - 1) return found;
    offset += kRecordHeader + Le16(offset + 14);
  }
}

std::vector<uint8_t> PlainWalker::Data(int64_t offset, int32_t maxBytes) const {
  // The record's header must lie in the file. With offset 100, a data size of 1024, maxBytes 512
  // and a file of 500 bytes, start is 116 and length becomes 384.
  const int64_t start = offset + kRecordHeader;
  int64_t length = Le16(offset + 14);
  if (maxBytes < length) length = maxBytes;
  const int64_t size = static_cast<int64_t>(file_.size());
  if (start + length > size) length = size > start ? size - start : 0;
  if (length <= 0) return {};
  return std::vector<uint8_t>(file_.begin() + start, file_.begin() + start + length);
}

std::vector<int64_t> PlainWalker::List(int32_t image, int32_t track, int32_t maxRecords) const {
  std::vector<int64_t> listed;
  int64_t offset = TrackStart(image, track);
  if (offset < 0) return listed;
  const int64_t size = static_cast<int64_t>(file_.size());
  for (uint32_t position = 0; static_cast<int32_t>(listed.size()) < maxRecords; ++position) {
    if (offset > kLastOffset || offset + kRecordHeader > size) break;
    listed.push_back(offset);
    // A count of 0 wraps to 0xFFFFFFFF here, so it does not end the listing as it ends Find.
    if (position == Le16(offset + 4) - 1) break;
    offset += kRecordHeader + Le16(offset + 14);
  }
  return listed;
}

}  // namespace d88test
