// Builds small D88 files for tests and for the sample image.
#ifndef QUORLIN_TESTING_D88_BUILDER_H_
#define QUORLIN_TESTING_D88_BUILDER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace d88test {

using Bytes = std::vector<uint8_t>;

/// One sector record: its ID, the sector count its header claims, its data,
/// and the header bytes a dump sets to say how the sector read.
struct SectorRecord {
  uint8_t c = 0;
  uint8_t h = 0;
  uint8_t r = 0;
  uint8_t n = 1;
  uint16_t sectorCount = 0;
  Bytes data;
  uint8_t density = 0;      ///< byte 6: 0x40 for single density
  uint8_t deletedMark = 0;  ///< byte 7: 0x10 for deleted data
  uint8_t status = 0;       ///< byte 8: 0xB0 for a data CRC error, say
};

/// A data byte that tells where it came from: which track index, which R,
/// and which offset in the sector.
uint8_t PatternByte(int track, int r, int offset);

/// `size` bytes of PatternByte(track, r, 0..size-1).
Bytes PatternData(int track, int r, int size);

/// The first `bytes` bytes of the standard sectors from R `r` on `track`
/// onwards, stepping to R 1 of the next track index after R 16.
Bytes StandardRunData(int track, int r, int bytes);

/// The records of a well-formed track of `sectors` 256-byte sectors R 1.. on
/// track index `track` of a double-sided disk (C = track / 2, H = track % 2),
/// holding PatternData.
std::vector<SectorRecord> StandardTrack(int track, int sectors = 16);

/// StandardTrack(track, sectors) with every data byte `value`: what a
/// freshly formatted track (0xE5) or an erased one holds.
std::vector<SectorRecord> FillerTrack(int track, uint8_t value, int sectors = 16);

/// Lays out one D88 image: a 688-byte header, then its tracks in index
/// order. Track table entries and the image size follow from the layout
/// unless set explicitly.
class ImageBuilder {
 public:
  ImageBuilder& Name(const std::string& name);  // at most 16 bytes are stored
  ImageBuilder& MediaType(uint8_t type);
  ImageBuilder& WriteProtect(uint8_t flag);  // header byte 0x1A
  ImageBuilder& Track(int index, std::vector<SectorRecord> records);
  ImageBuilder& StandardTracks(int first, int last, int sectors = 16);
  ImageBuilder& RemoveTrack(int index);
  /// Stores `entry` in the track table instead of the laid-out offset.
  ImageBuilder& TrackEntry(int index, uint32_t entry);
  /// Stores `size` as the image size instead of the laid-out length.
  ImageBuilder& ImageSize(uint32_t size);

  Bytes Build() const;

 private:
  std::string name_;
  uint8_t mediaType_ = 0;
  uint8_t writeProtect_ = 0;
  std::map<int, std::vector<SectorRecord>> tracks_;
  std::map<int, uint32_t> entries_;
  bool sizeSet_ = false;
  uint32_t size_ = 0;
};

/// A 2D image (40 cylinders, 2 heads, 16 sectors of 256 bytes) with every
/// track present and PatternData in every sector.
ImageBuilder SampleImage();

/// `a` followed by `b`.
Bytes Concat(Bytes a, const Bytes& b);

/// Writes `bytes` to `path`, replacing it; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace d88test

#endif  // QUORLIN_TESTING_D88_BUILDER_H_
