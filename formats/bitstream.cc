#include "formats/bitstream.h"

#include <initializer_list>

#include "formats/crc16.h"

namespace quorlin::formats {

namespace {

constexpr uint16_t kMfmSync = 0x4489;  // A1 with its clock missing
// FM marks with the clock 0xC7, as 16 cells (clock, data, ...).
constexpr uint16_t kFmIdMark = 0xF57E;       // FE
constexpr uint16_t kFmDataMark = 0xF56F;     // FB
constexpr uint16_t kFmDeletedMark = 0xF56A;  // F8
constexpr uint8_t kIdMark = 0xFE;
constexpr uint8_t kDataMark = 0xFB;
constexpr uint8_t kDeletedMark = 0xF8;
// How far after an ID field a controller looks for its data mark, in
// bytes: the gap of a standard format and some to spare.
constexpr size_t kDataMarkWindow = 64;

// The four odd cells (the second, fourth, ...) of each byte of eight.
struct OddCells {
  uint8_t of[256];
  constexpr OddCells() : of() {
    for (int value = 0; value < 256; ++value) {
      of[value] = static_cast<uint8_t>((value >> 3 & 8) | (value >> 2 & 4) | (value >> 1 & 2) |
                                       (value & 1));
    }
  }
};
constexpr OddCells kOddCells;

class Cells {
 public:
  explicit Cells(const TrackCells& track) : track_(track) {}
  size_t count() const { return track_.count; }
  int Bit(size_t at) const { return (track_.cells[at >> 3] >> (7 - (at & 7))) & 1; }
  // Byte `at` of the cells, 0 past their end.
  uint8_t RawByte(size_t at) const { return at < (track_.count + 7) / 8 ? track_.cells[at] : 0; }
  // The 16 cells from `at`, the first the most significant; past the end
  // of the cells, 0s.
  uint16_t Word(size_t at) const {
    const size_t byte = at / 8;
    const uint32_t window = static_cast<uint32_t>(RawByte(byte)) << 16 |
                            static_cast<uint32_t>(RawByte(byte + 1)) << 8 | RawByte(byte + 2);
    return static_cast<uint16_t>(window >> (8 - at % 8));
  }
  // The byte whose data bits are the odd cells of the 16 from `at`.
  uint8_t Byte(size_t at) const {
    const uint16_t word = Word(at);
    return static_cast<uint8_t>(kOddCells.of[word >> 8] << 4 | kOddCells.of[word & 0xFF]);
  }

 private:
  const TrackCells& track_;
};

// A field found after a mark: where its bytes start, in cells, and the
// mark.
struct Mark {
  size_t at;  // the first cell after the mark byte
  uint8_t mark;
};

// The next mark from cell `from`: in MFM the byte after three syncs, in
// FM a mark with its clock; false where none is left.
// For each encoding, the values the middle byte of a window of three can
// have where a mark's 16 cells start in its first byte: a window whose
// middle byte is none of them holds no mark, and is passed over whole.
struct MarkBytes {
  bool mfm[256];
  bool fm[256];
  constexpr MarkBytes() : mfm(), fm() {
    for (int shift = 0; shift < 8; ++shift) {
      mfm[(kMfmSync >> shift) & 0xFF] = true;
      for (const uint16_t mark : {kFmIdMark, kFmDataMark, kFmDeletedMark}) {
        fm[(mark >> shift) & 0xFF] = true;
      }
    }
  }
};
constexpr MarkBytes kMarkBytes;

bool NextMark(const Cells& cells, Encoding encoding, size_t from, Mark* found) {
  if (cells.count() < 32) return false;
  const bool* possible = encoding == Encoding::kMfm ? kMarkBytes.mfm : kMarkBytes.fm;
  // Every 16 cells from each cell on, eight starts a byte: three bytes
  // hold the words that start in the first.
  for (size_t start = from; start + 32 <= cells.count();) {
    const size_t byte = start / 8;
    if (!possible[cells.RawByte(byte + 1)]) {
      start = (byte + 1) * 8;
      continue;
    }
    const uint32_t window = static_cast<uint32_t>(cells.RawByte(byte)) << 16 |
                            static_cast<uint32_t>(cells.RawByte(byte + 1)) << 8 |
                            cells.RawByte(byte + 2);
    for (size_t shift = start % 8; shift < 8 && start + 32 <= cells.count(); ++shift, ++start) {
      const uint16_t word = static_cast<uint16_t>(window >> (8 - shift));
      if (encoding == Encoding::kMfm) {
        // Three syncs, then the mark.
        if (word != kMfmSync || start + 64 > cells.count() || cells.Word(start + 16) != kMfmSync ||
            cells.Word(start + 32) != kMfmSync) {
          continue;
        }
        *found = Mark{start + 64, cells.Byte(start + 48)};
        return true;
      }
      if (word == kFmIdMark || word == kFmDataMark || word == kFmDeletedMark) {
        *found = Mark{start + 16, cells.Byte(start)};
        return true;
      }
    }
  }
  return false;
}

// The CRC a field's bytes should carry: over the syncs in MFM, the mark,
// then the bytes.
uint16_t FieldCrc(Encoding encoding, uint8_t mark, const uint8_t* bytes, size_t size) {
  static const uint8_t kSyncs[] = {0xA1, 0xA1, 0xA1};
  uint16_t crc = encoding == Encoding::kMfm ? Crc16(kSyncs, sizeof kSyncs) : 0xFFFF;
  crc = Crc16(&mark, 1, crc);
  return Crc16(bytes, size, crc);
}

// Reads `size` bytes from cell `at` into `out`; false where the track
// ends first.
bool ReadBytes(const Cells& cells, size_t at, size_t size, uint8_t* out) {
  if (at + 16 * size > cells.count()) return false;
  for (size_t i = 0; i < size; ++i) out[i] = cells.Byte(at + 16 * i);
  return true;
}

}  // namespace

TrackDecode FindTrackSectors(const TrackCells& track, Encoding encoding, size_t idsBefore,
                             Growing<FoundSector>* found, Growing<uint8_t>* bytes) {
  TrackDecode decode;
  const Cells cells(track);
  Mark mark;
  const auto keep = [&](const DecodedSector& sector, size_t at, const uint8_t* data, size_t size) {
    found->Push(FoundSector{sector, at, bytes->Size(), size});
    bytes->Append(data, size);
  };
  for (size_t from = 0; NextMark(cells, encoding, from, &mark);) {
    from = mark.at;
    if (mark.at > idsBefore) break;
    if (mark.mark != kIdMark) continue;  // data without its ID: no record
    uint8_t id[6];
    if (!ReadBytes(cells, mark.at, sizeof id, id)) break;
    ++decode.ids;
    DecodedSector sector;
    sector.c = id[0];
    sector.h = id[1];
    sector.r = id[2];
    sector.n = id[3];
    sector.density = encoding == Encoding::kFm ? d88::kSingleDensity : 0;
    const uint16_t crc = static_cast<uint16_t>(id[4] << 8 | id[5]);
    if (FieldCrc(encoding, kIdMark, id, 4) != crc) {
      ++decode.idCrcErrors;
      sector.status = d88::kStatusIdCrcError;
      keep(sector, mark.at, nullptr, 0);
      continue;
    }
    const size_t afterId = mark.at + 16 * sizeof id;
    from = afterId;
    // Its data mark, within the gap; another ID first is none.
    Mark dataMark;
    const bool hasData = NextMark(cells, encoding, afterId, &dataMark) &&
                         dataMark.at <= afterId + 16 * kDataMarkWindow &&
                         (dataMark.mark == kDataMark || dataMark.mark == kDeletedMark);
    if (!hasData) {
      sector.status = d88::kStatusNoDataMark;
      keep(sector, mark.at, nullptr, 0);
      continue;
    }
    const size_t size = static_cast<size_t>(128) << (sector.n & 7);
    uint8_t* data = nullptr;
    Growing<uint8_t> field;
    field.Resize(size + 2);
    data = field.Data();
    if (!ReadBytes(cells, dataMark.at, size + 2, data)) {
      // Cut off by the end of the track.
      sector.status = d88::kStatusDataCrcError;
      keep(sector, mark.at, nullptr, 0);
      break;
    }
    sector.deleted = dataMark.mark == kDeletedMark ? d88::kDeletedData : 0;
    const uint16_t dataCrc = static_cast<uint16_t>(data[size] << 8 | data[size + 1]);
    if (FieldCrc(encoding, dataMark.mark, data, size) != dataCrc) {
      ++decode.dataCrcErrors;
      sector.status = d88::kStatusDataCrcError;
    }
    keep(sector, mark.at, data, size);
    from = dataMark.at + 16 * (size + 2);
  }
  return decode;
}

TrackDecode DecodeTrack(const TrackCells& track, Encoding encoding, int32_t index,
                        DecodedDisk* disk) {
  Growing<FoundSector> found;
  Growing<uint8_t> bytes;
  const TrackDecode decode = FindTrackSectors(track, encoding, track.count, &found, &bytes);
  for (const FoundSector& sector : found) {
    disk->AddSector(index, sector.sector, bytes.Data() + sector.data, sector.size);
  }
  return decode;
}

}  // namespace quorlin::formats
