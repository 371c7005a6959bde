/*
 * Builds D88 disk images in memory with sector contents that can be computed again from their
 * position, so tests can compare extracted bytes without stored images. The builder's setters only
 * record what they are given, and a later call for the same thing replaces the earlier one. Build
 * lays it all out without changing the builder, so one can be built, altered and built again.
 */
#include "testing/d88_builder.h"

#include <cstdio>

namespace d88test {

namespace {

constexpr size_t kHeaderSize = 0x2B0;
constexpr int kTrackCount = 164;

void PutLE16(Bytes& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLE32(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint8_t PatternByte(int track, int r, int offset) {
  // The first two bytes name the sector; the rest differ from sector to
  // sector and along the sector.
  if (offset == 0) return static_cast<uint8_t>(track);
  if (offset == 1) return static_cast<uint8_t>(r);
  // The sum wraps at 256: track 14, R 1, offset 2 gives 518 + 11 + 2 = 531, stored as 19.
  return static_cast<uint8_t>(track * 37 + r * 11 + offset);
}

Bytes PatternData(int track, int r, int size) {
  Bytes data(size);
  for (int i = 0; i < size; ++i) data[i] = PatternByte(track, r, i);
  return data;
}

Bytes StandardRunData(int track, int r, int bytes) {
  Bytes data;
  // Whole sectors are appended until there are enough, and the resize below cuts the surplus: 1280
  // bytes from track 0, R 7 take exactly R 7 to 11, while 300 bytes take two sectors and lose 212.
  while (static_cast<int>(data.size()) < bytes) {
    data = Concat(data, PatternData(track, r, 256));
    if (r == 16) {
      ++track;
      r = 1;
    } else {
      ++r;
    }
  }
  data.resize(bytes);
  return data;
}

std::vector<SectorRecord> StandardTrack(int track, int sectors) {
  std::vector<SectorRecord> records;
  for (int r = 1; r <= sectors; ++r) {
    records.push_back({static_cast<uint8_t>(track / 2), static_cast<uint8_t>(track % 2),
                       static_cast<uint8_t>(r), 1, static_cast<uint16_t>(sectors),
                       PatternData(track, r, 256)});
  }
  return records;
}

std::vector<SectorRecord> FillerTrack(int track, uint8_t value, int sectors) {
  std::vector<SectorRecord> records = StandardTrack(track, sectors);
  for (SectorRecord& record : records) record.data.assign(record.data.size(), value);
  return records;
}

ImageBuilder& ImageBuilder::Name(const std::string& name) {
  name_ = name.substr(0, 16);
  return *this;
}

ImageBuilder& ImageBuilder::MediaType(uint8_t type) {
  mediaType_ = type;
  return *this;
}

ImageBuilder& ImageBuilder::WriteProtect(uint8_t flag) {
  writeProtect_ = flag;
  return *this;
}

ImageBuilder& ImageBuilder::Track(int index, std::vector<SectorRecord> records) {
  tracks_[index] = std::move(records);
  return *this;
}

ImageBuilder& ImageBuilder::StandardTracks(int first, int last, int sectors) {
  for (int track = first; track <= last; ++track) Track(track, StandardTrack(track, sectors));
  return *this;
}

ImageBuilder& ImageBuilder::RemoveTrack(int index) {
  tracks_.erase(index);
  return *this;
}

ImageBuilder& ImageBuilder::TrackEntry(int index, uint32_t entry) {
  entries_[index] = entry;
  return *this;
}

ImageBuilder& ImageBuilder::ImageSize(uint32_t size) {
  sizeSet_ = true;
  size_ = size;
  return *this;
}

Bytes ImageBuilder::Build() const {
  Bytes out(kHeaderSize, 0);
  for (size_t i = 0; i < name_.size(); ++i) out[i] = static_cast<uint8_t>(name_[i]);
  out[0x1A] = writeProtect_;
  out[0x1B] = mediaType_;
  for (const auto& [index, records] : tracks_) {
    // The offset is the image's length before the track's first record. The last entry, index 163,
    // fills the header's last four bytes, from 0x2AC. A track outside the table is still laid out,
    // but nothing points to it.
    if (index >= 0 && index < kTrackCount) PutLE32(out, 0x20 + 4 * index, out.size());
    for (const SectorRecord& record : records) {
      const size_t at = out.size();
      out.resize(at + 16 + record.data.size(), 0);
      out[at] = record.c;
      out[at + 1] = record.h;
      out[at + 2] = record.r;
      out[at + 3] = record.n;
      PutLE16(out, at + 4, record.sectorCount);
      out[at + 6] = record.density;
      out[at + 7] = record.deletedMark;
      out[at + 8] = record.status;
      // The length comes from the data and not from n, so data cut to 255 bytes with n still 1
      // makes a short sector.
      PutLE16(out, at + 14, static_cast<uint16_t>(record.data.size()));
      std::copy(record.data.begin(), record.data.end(), out.begin() + at + 16);
    }
  }
  // Explicit entries go in after the layout so that they win over computed offsets, even for an
  // index without a track.
  for (const auto& [index, entry] : entries_) PutLE32(out, 0x20 + 4 * index, entry);
  PutLE32(out, 0x1C, sizeSet_ ? size_ : static_cast<uint32_t>(out.size()));
  return out;
}

ImageBuilder SampleImage() {
  ImageBuilder image;
  image.Name("QUORLIN SAMPLE").MediaType(0x00).StandardTracks(0, 79);
  return image;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a failed write, and a failure to flush buffered bytes may show
  // up only in fclose's result.
  return std::fclose(file) == 0 && written;
}

}  // namespace d88test
