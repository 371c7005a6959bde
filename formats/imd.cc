#include "formats/imd.h"

#include <cstring>

namespace quorlin::formats {

namespace {

constexpr int32_t kModes = 6;  // 500, 300, 250 kbit/s FM, then the same MFM
constexpr uint8_t kCylinderMap = 0x80;
constexpr uint8_t kHeadMap = 0x40;
constexpr uint8_t kSizeTable = 0xFF;

// A track of the file, as its header and maps give it.
struct ImdTrack {
  uint8_t mode;
  uint8_t cylinder;
  uint8_t head;  // the physical head, without the flags
  uint8_t count;
  const uint8_t* numbering;
  const uint8_t* cylinders;  // or null
  const uint8_t* heads;      // or null
  const uint8_t* sizes;      // 16-bit sizes, or null with `size`
  int32_t size;              // of every sector where there is no table
  const uint8_t* records;
};

// The size code whose sectors are `size` bytes (128 << N), or the one
// nearest below for a size no code has.
uint8_t SizeCode(int32_t size) {
  uint8_t code = 0;
  while (code < 7 && (128 << (code + 1)) <= size) ++code;
  return code;
}

int32_t SectorSize(const ImdTrack& track, int32_t i) {
  if (track.sizes == nullptr) return track.size;
  return track.sizes[2 * i] | track.sizes[2 * i + 1] << 8;
}

// Reads the track at `*at` of the file, moving past it; false, with
// `*why`, where the file ends inside it or holds what no track holds.
bool ReadTrack(const uint8_t* bytes, int64_t size, int64_t* at, ImdTrack* track,
               DecodeDamage* why) {
  int64_t p = *at;
  if (size - p < 5) {
    *why = DecodeDamage::kEndsInTrackHeader;
    return false;
  }
  track->mode = bytes[p];
  track->cylinder = bytes[p + 1];
  const uint8_t headByte = bytes[p + 2];
  track->head = headByte & 0x0F;
  track->count = bytes[p + 3];
  const uint8_t sizeCode = bytes[p + 4];
  if (track->mode >= kModes) {
    *why = DecodeDamage::kUnknownMode;
    return false;
  }
  if (sizeCode != kSizeTable && sizeCode > 6) {
    *why = DecodeDamage::kUnknownSectorSize;
    return false;
  }
  p += 5;
  const int64_t count = track->count;
  const int64_t maps =
      count * (1 + ((headByte & kCylinderMap) ? 1 : 0) + ((headByte & kHeadMap) ? 1 : 0)) +
      (sizeCode == kSizeTable ? 2 * count : 0);
  if (size - p < maps) {
    *why = DecodeDamage::kEndsInTrackMaps;
    return false;
  }
  track->numbering = bytes + p;
  p += count;
  track->cylinders = (headByte & kCylinderMap) ? bytes + p : nullptr;
  if (track->cylinders != nullptr) p += count;
  track->heads = (headByte & kHeadMap) ? bytes + p : nullptr;
  if (track->heads != nullptr) p += count;
  track->sizes = sizeCode == kSizeTable ? bytes + p : nullptr;
  if (track->sizes != nullptr) p += 2 * count;
  track->size = sizeCode == kSizeTable ? 0 : 128 << sizeCode;
  track->records = bytes + p;
  for (int32_t i = 0; i < track->count; ++i) {
    if (p >= size) {
      *why = DecodeDamage::kEndsInSectors;
      return false;
    }
    const uint8_t type = bytes[p++];
    if (type > 8) {
      *why = DecodeDamage::kUnknownRecord;
      return false;
    }
    const int64_t data = type == 0 ? 0 : (type % 2 == 1 ? SectorSize(*track, i) : 1);
    if (size - p < data) {
      *why = DecodeDamage::kEndsInSectorData;
      return false;
    }
    p += data;
  }
  *at = p;
  return true;
}

// The C most of a track's IDs carry.
uint8_t UsualC(const ImdTrack& track) {
  if (track.cylinders == nullptr) return track.cylinder;
  int32_t counts[256] = {};
  uint8_t usual = track.cylinders[0];
  for (int32_t i = 0; i < track.count; ++i) {
    if (++counts[track.cylinders[i]] > counts[usual]) usual = track.cylinders[i];
  }
  return usual;
}

}  // namespace

bool LooksLikeImd(const uint8_t* bytes, int64_t size) {
  if (size < 5 || std::memcmp(bytes, "IMD ", 4) != 0) return false;
  for (int64_t i = 4; i < size && i < 64; ++i) {
    if (bytes[i] == ':') return i > 4;
    if (!((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == '.')) return false;
  }
  return false;
}

bool DecodeImd(const uint8_t* bytes, int64_t size, DecodedDisk* disk, DecodeEnd* end) {
  *end = DecodeEnd();
  if (!LooksLikeImd(bytes, size)) return false;
  const uint8_t* comment =
      static_cast<const uint8_t*>(std::memchr(bytes, 0x1A, static_cast<size_t>(size)));
  if (comment == nullptr) {
    end->offset = size;
    end->why = DecodeDamage::kEndsInComment;
    return true;
  }
  // The tracks as the file holds them, up to the first that does not
  // decode whole.
  Growing<ImdTrack> tracks;
  for (int64_t at = comment - bytes + 1; at < size;) {
    ImdTrack track;
    const int64_t start = at;
    if (!ReadTrack(bytes, size, &at, &track, &end->why)) {
      end->offset = start;
      break;
    }
    tracks.Push(track);
  }
  // The step: 2 where most tracks past cylinder 0 carry half their
  // cylinder in their IDs (a 48-tpi disk read in a 96-tpi drive).
  int32_t half = 0;
  int32_t past = 0;
  for (const ImdTrack& track : tracks) {
    if (track.cylinder == 0 || track.count == 0) continue;
    ++past;
    half += UsualC(track) == track.cylinder / 2 ? 1 : 0;
  }
  const bool doubled = 2 * half > past;
  bool fast = false;
  int32_t mostC = -1;
  Growing<uint8_t> filled;
  for (const ImdTrack& track : tracks) {
    if (track.count == 0) continue;
    const bool halved = doubled && UsualC(track) == track.cylinder / 2;
    const int32_t index = 2 * (halved ? track.cylinder / 2 : track.cylinder) + track.head;
    if (index >= kTrackCount || disk->HasTrack(index)) {
      ++end->tracksLeftOut;
      continue;
    }
    fast |= track.mode == 0 || track.mode == 3;
    const uint8_t density = track.mode < 3 ? d88::kSingleDensity : 0;
    const uint8_t* record = track.records;
    bool cut = false;
    for (int32_t i = 0; i < track.count; ++i) {
      const uint8_t type = *record++;
      const int32_t sectorSize = SectorSize(track, i);
      DecodedSector sector;
      sector.c = track.cylinders != nullptr ? track.cylinders[i] : track.cylinder;
      sector.h = track.heads != nullptr ? track.heads[i] : track.head;
      sector.r = track.numbering[i];
      sector.n = SizeCode(sectorSize);
      sector.density = density;
      sector.deleted = (type == 3 || type == 4 || type == 7 || type == 8) ? d88::kDeletedData : 0;
      mostC = sector.c > mostC ? sector.c : mostC;
      bool added = true;
      if (type == 0) {
        sector.status = d88::kStatusNoDataMark;
        added = disk->AddSector(index, sector, nullptr, 0);
      } else {
        sector.status = type >= 5 ? d88::kStatusDataCrcError : d88::kStatusOk;
        if (type % 2 == 1) {
          added = disk->AddSector(index, sector, record, static_cast<size_t>(sectorSize));
          record += sectorSize;
        } else {
          // One byte for the whole sector.
          filled.Resize(static_cast<size_t>(sectorSize));
          if (sectorSize > 0) std::memset(filled.Data(), *record, filled.Size());
          ++record;
          added = disk->AddSector(index, sector, filled.Data(), filled.Size());
        }
      }
      cut |= !added;
    }
    end->tracksCut += cut ? 1 : 0;
  }
  disk->media = fast ? d88::kMedia2HD : mostC + 1 <= 42 ? d88::kMedia2D : d88::kMedia2DD;
  return true;
}

}  // namespace quorlin::formats
