#include "d88/d88_image.h"

#include <sys/stat.h>

#include <cstring>

#include "d88/little_endian.h"

namespace {

// Image header fields.
constexpr int kMediaTypeOffset = 0x1B;
constexpr int kImageSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;
constexpr int kDiskNameLength = 16;

// Sector header fields.
constexpr int kSectorCountOffset = 4;
constexpr int kDataSizeOffset = 14;

bool IsDirectory(std::FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

D88Image::~D88Image() { CloseFile(); }

void D88Image::CloseFile() {
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
}

bool D88Image::Open(const char* path) {
  CloseFile();
  if (path == nullptr) {
    imageCount = 0;
    auxIndex = -1;
    mediaType = -1;
    return true;
  }
  std::FILE* opened = std::fopen(path, "rb");
  if (opened == nullptr) return false;
  // Some C libraries open a directory for reading; it is never a D88 file.
  if (IsDirectory(opened)) {
    std::fclose(opened);
    return false;
  }
  file = opened;
  ScanImages();
  return true;
}

void D88Image::ScanImages() {
  uint8_t header[kHeaderSize];
  int64_t offset = 0;
  imageCount = 0;
  while (imageCount < kMaxImages) {
    imageOffsets[imageCount] = static_cast<int32_t>(offset);
    if (!ReadAt(offset, header, kHeaderSize)) break;
    offset += d88::AsSigned32(d88::ReadLE32(header + kImageSizeOffset));
    ++imageCount;
    // Offsets are signed 32-bit: an image size that leads outside that range
    // ends the file's images.
    if (offset < 0 || offset > INT32_MAX) break;
  }
}

bool D88Image::Select(int32_t index) {
  if (file == nullptr) return false;
  imageStart = -1;
  auxIndex = -1;
  mediaType = -1;
  imageSize = 0;
  diskName[0] = '\0';
  if (index < 0 || index >= imageCount) return false;

  // The scan read this header in full; it can only fail if the file has
  // shrunk since, and then the image is not made current.
  uint8_t header[kHeaderSize];
  if (!ReadAt(imageOffsets[index], header, kHeaderSize)) return false;
  imageStart = imageOffsets[index];
  for (int32_t i = 0; i < kTrackCount; ++i) {
    trackTable[i] = d88::AsSigned32(d88::ReadLE32(header + kTrackTableOffset + 4 * i));
  }
  mediaType = header[kMediaTypeOffset];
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

bool D88Image::ReadAt(int64_t offset, uint8_t* dest, int32_t size) {
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(dest, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
}

bool D88Image::SeekTrack(int32_t track) {
  if (file == nullptr || track < 0 || track >= kTrackCount) return false;
  const int32_t entry = trackTable[track];
  // 0 marks an absent track; an entry with its top bit set is negative and
  // would point before the image, so it is absent too.
  if (entry <= 0 || entry > imageSize) return false;
  const int64_t start = static_cast<int64_t>(imageStart) + entry;
  if (start > INT32_MAX) return false;
  return std::fseek(file, static_cast<long>(start), SEEK_SET) == 0;
}

int32_t D88Image::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* dest, int32_t maxBytes) {
  if (maxBytes < 0 || !SeekTrack(track)) return 0;
  uint8_t header[kSectorHeaderSize];
  // The position only counts records; a long chain of disagreeing sector
  // counts can take it past 32 bits only in an absurdly large file.
  for (int64_t position = 0;; ++position) {
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return 0;
    const uint16_t sectorCount = d88::ReadLE16(header + kSectorCountOffset);
    const uint16_t dataSize = d88::ReadLE16(header + kDataSizeOffset);
    if (sectorCount == 0) return 0;
    if (header[0] == c && header[1] == h && header[2] == r && header[3] == n) {
      const int32_t wanted = dataSize < maxBytes ? dataSize : maxBytes;
      if (wanted == 0) return 0;
      return static_cast<int32_t>(std::fread(dest, 1, static_cast<size_t>(wanted), file));
    }
    if (std::fseek(file, dataSize, SEEK_CUR) != 0) return 0;
    if (position == sectorCount - 1) return 0;
  }
}

int32_t D88Image::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* dest, int32_t totalBytes) {
  if (n < 0 || n > 23) return 0;
  int32_t step = 128 << n;
  int32_t done = 0;
  while (done < totalBytes) {
    if (totalBytes - done < step) step = totalBytes - done;
    if (ReadSector(track, c, h, r, n, dest + done, step) < step) return done;
    done += step;
    // A sector was found, so track, c, h and r are all small here.
    if (r == lastSector) {
      ++track;
      if (h == 0) {
        h = 1;
      } else {
        h = 0;
        ++c;
      }
      r = firstSector;
    } else {
      ++r;
    }
  }
  return done;
}

int32_t D88Image::ReadTrackIds(int32_t track, uint8_t* dest, int32_t maxBytes) {
  if (maxBytes < 4 || !SeekTrack(track)) return 0;
  uint8_t header[kSectorHeaderSize];
  int32_t stored = 0;
  for (int32_t position = 0; stored <= maxBytes - 4; ++position) {
    if (std::fread(header, 1, sizeof header, file) != sizeof header) break;
    std::memcpy(dest + stored, header, 4);
    stored += 4;
    const uint16_t sectorCount = d88::ReadLE16(header + kSectorCountOffset);
    const uint16_t dataSize = d88::ReadLE16(header + kDataSizeOffset);
    if (std::fseek(file, dataSize, SEEK_CUR) != 0) break;
    // No test for a count of 0: such a record is listed and never ends the
    // listing itself.
    if (position == sectorCount - 1) break;
  }
  return stored;
}
