// A reader of D88 bytes written from the format's rules alone, for the
// reader's tests to compare with: each question answered by a walk of its
// own from the track's first record, over the bytes in memory, with nothing
// shared, kept or read ahead.
#ifndef QUORLIN_TESTING_PLAIN_WALKER_H_
#define QUORLIN_TESTING_PLAIN_WALKER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88/d88_image.h"

namespace d88test {

class PlainWalker {
 public:
  /// The file's bytes, kept by reference: they must outlive the walker.
  explicit PlainWalker(const std::vector<uint8_t>& file);

  /// The images: up to 64 headers of 0x2B0 bytes back to back, each at the
  /// offset the one before plus its size field; the last is one whose size
  /// is below a header, or whose successor would start past 2^31 - 1.
  int32_t ImageCount() const { return static_cast<int32_t>(images_.size()); }
  int64_t ImageOffset(int32_t image) const { return images_[static_cast<size_t>(image)]; }

  /// Where track `track` of image `image` starts, or -1 for an absent one.
  int64_t TrackStart(int32_t image, int32_t track) const;

  /// What one walk for `id` on the track finds, and the record it found.
  struct Found {
    quorlin::SectorLookupResult result = quorlin::SectorLookupResult::kTrackAbsent;
    int64_t offset = -1;     ///< of the record, when found
    int32_t dataInFile = 0;  ///< the bytes of its data the file holds
  };
  Found Find(int32_t image, int32_t track, const quorlin::SectorId& id) const;

  /// Up to `maxBytes` bytes of the data of the record at `offset`.
  std::vector<uint8_t> Data(int64_t offset, int32_t maxBytes) const;

  /// The offsets of the records a listing of at most `maxRecords` gives.
  std::vector<int64_t> List(int32_t image, int32_t track, int32_t maxRecords) const;

 private:
  uint32_t Le16(int64_t at) const;
  int32_t Le32(int64_t at) const;
  const std::vector<uint8_t>& file_;
  std::vector<int64_t> images_;
};

}  // namespace d88test

#endif  // QUORLIN_TESTING_PLAIN_WALKER_H_
