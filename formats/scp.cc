#include "formats/scp.h"

#include <cstring>

#include "d88/little_endian.h"
#include "formats/bitstream.h"

namespace quorlin::formats {

namespace {

constexpr int64_t kHeaderSize = 0x10 + 168 * 4;
constexpr int32_t kMostRevolutions = 32;
// Most flux times a revolution of a track holds: over 10 ms of 25 ns
// units at the densest, far more than any real track.
constexpr uint32_t kMostFlux = 4 * 1024 * 1024;

// One revolution of a track: its flux times in nanoseconds.
struct Revolution {
  uint32_t indexTime;  // in the file's units
  const uint8_t* flux;
  uint32_t count;
};

// Appends the cells a phase-locked loop of nominal period `cell` (ns)
// reads from `count` flux times at `flux` (16-bit big-endian, units of
// `unit` ns) to `cells`, counting them in `*used`.
void ReadCells(const uint8_t* flux, uint32_t count, double unit, double cell,
               Growing<uint8_t>* cells, size_t* used) {
  double period = cell;
  uint32_t carry = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t value = static_cast<uint32_t>(flux[2 * i] << 8 | flux[2 * i + 1]);
    if (value == 0) {
      carry += 65536;
      continue;
    }
    const double time = (carry + value) * unit;
    carry = 0;
    long cellsIn = static_cast<long>(time / period + 0.5);
    if (cellsIn < 1) cellsIn = 1;
    if (cellsIn > 64) cellsIn = 64;  // a long gap: no transitions kept
    // The cells without a transition, then the one with it.
    *used += static_cast<size_t>(cellsIn - 1);
    const size_t bytes = *used / 8 + 1;
    if (cells->Size() < bytes) cells->Resize(bytes);
    (*cells)[*used / 8] = static_cast<uint8_t>((*cells)[*used / 8] | (0x80 >> (*used % 8)));
    ++*used;
    // The loop follows the disk's speed, within a tenth of the nominal.
    period += (time / static_cast<double>(cellsIn) - period) * 0.05;
    if (period < 0.9 * cell) period = 0.9 * cell;
    if (period > 1.1 * cell) period = 1.1 * cell;
  }
}

struct Choice {
  Encoding encoding;
  double cell;       // ns, nominal at 300 rpm
  bool fast;         // 500 kbit/s
  int32_t kbitRate;  // the controller's nominal rate
};
constexpr Choice kChoices[] = {
    {Encoding::kMfm, 2000.0, false, 250}, {Encoding::kMfm, 1666.7, false, 300},
    {Encoding::kMfm, 1000.0, true, 500},  {Encoding::kFm, 4000.0, false, 250},
    {Encoding::kFm, 3333.3, false, 300},  {Encoding::kFm, 2000.0, true, 500},
};

// The cells of revolution `k`, and of the next after it: `*count` all,
// `*own` those of revolution `k`.
void RevolutionCells(const Revolution* revolutions, int32_t revolutionCount, int32_t k, double unit,
                     double cell, Growing<uint8_t>* cells, size_t* count, size_t* own) {
  cells->Clear();
  *count = 0;
  ReadCells(revolutions[k].flux, revolutions[k].count, unit, cell, cells, count);
  *own = *count;
  if (k + 1 < revolutionCount) {
    ReadCells(revolutions[k + 1].flux, revolutions[k + 1].count, unit, cell, cells, count);
  }
}

bool SameId(const DecodedSector& a, const DecodedSector& b) {
  return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}

}  // namespace

bool LooksLikeScp(const uint8_t* bytes, int64_t size) {
  return size >= 3 && std::memcmp(bytes, "SCP", 3) == 0;
}

bool DecodeScp(const uint8_t* bytes, int64_t size, DecodedDisk* disk, DecodeEnd* end) {
  *end = DecodeEnd();
  if (!LooksLikeScp(bytes, size)) return false;
  if (size < kHeaderSize) {
    end->offset = size;
    end->why = DecodeDamage::kEndsInHeader;
    return true;
  }
  const int32_t revolutionCount = bytes[5] < kMostRevolutions ? bytes[5] : kMostRevolutions;
  const int32_t first = bytes[6];
  const int32_t last = bytes[7] < 168 ? bytes[7] : 167;
  const int32_t heads = bytes[0x0A];
  const double unit = 25.0 * (bytes[0x0B] + 1);
  uint32_t sum = 0;
  for (int64_t i = 0x10; i < size; ++i) sum += bytes[i];
  end->checksumFails = sum != d88::ReadLE32(bytes + 0x0C);
  DecodedDisk read;
  Growing<uint8_t> cells;
  Growing<FoundSector> found;
  Growing<uint8_t> data;
  int32_t cylinders = 0;
  bool fast = false;
  int32_t chosen = -1;  // the encoding and rate the last track was read in
  for (int32_t track = first; track <= last; ++track) {
    const int64_t header = d88::ReadLE32(bytes + 0x10 + 4 * track);
    if (header == 0) continue;
    if (header + 4 + 12 * revolutionCount > size || std::memcmp(bytes + header, "TRK", 3) != 0) {
      end->offset = header < size ? header : size;
      end->why = DecodeDamage::kBadTrackHeader;
      break;
    }
    Revolution revolutions[kMostRevolutions];
    int32_t revolutionsRead = 0;
    for (int32_t k = 0; k < revolutionCount; ++k) {
      const uint8_t* entry = bytes + header + 4 + 12 * k;
      const uint32_t count = d88::ReadLE32(entry + 4);
      const int64_t offset = header + d88::ReadLE32(entry + 8);
      if (count > kMostFlux || offset + 2 * static_cast<int64_t>(count) > size) break;
      revolutions[revolutionsRead++] = Revolution{d88::ReadLE32(entry), bytes + offset, count};
    }
    if (revolutionsRead == 0) continue;
    const int32_t cylinder = heads == 0 ? track / 2 : track;
    const int32_t head = heads == 0 ? track % 2 : heads == 2 ? 1 : 0;
    if (2 * cylinder + head >= kTrackCount) continue;
    // The speed of the disk from the first revolution: 300 rpm or 360.
    const double revolution = revolutions[0].indexTime * unit;
    const double rpm = revolution > 183.3e6 ? 300.0 : 360.0;
    const double scale = revolution > 0 ? revolution / (rpm == 300.0 ? 200e6 : 166.7e6) : 1.0;
    // The encoding and rate that find most good IDs in revolution 0: that
    // of the track before where it finds any, else each tried.
    const auto goodIds = [&](int32_t c) {
      size_t count = 0;
      size_t own = 0;
      RevolutionCells(revolutions, revolutionsRead, 0, unit,
                      kChoices[c].cell * scale * (300.0 / rpm), &cells, &count, &own);
      found.Clear();
      data.Clear();
      const TrackDecode decode =
          FindTrackSectors({cells.Data(), count}, kChoices[c].encoding, own, &found, &data);
      return decode.ids - decode.idCrcErrors;
    };
    int32_t best = chosen;
    int32_t bestIds = chosen >= 0 ? goodIds(chosen) : 0;
    if (bestIds <= 0) {
      bestIds = -1;
      for (int32_t c = 0; c < static_cast<int32_t>(sizeof kChoices / sizeof kChoices[0]); ++c) {
        const int32_t ids = goodIds(c);
        if (ids > bestIds) {
          bestIds = ids;
          best = c;
        }
      }
    }
    if (bestIds > 0) chosen = best;
    const Choice& choice = kChoices[best];
    // Every revolution's sectors, in the order of the first that has each.
    found.Clear();
    data.Clear();
    // Where each revolution's sectors start in `found`.
    size_t revolutionStart[kMostRevolutions + 1] = {};
    for (int32_t k = 0; k < revolutionsRead; ++k) {
      size_t count = 0;
      size_t own = 0;
      revolutionStart[k] = found.Size();
      RevolutionCells(revolutions, revolutionsRead, k, unit, choice.cell * scale * (300.0 / rpm),
                      &cells, &count, &own);
      FindTrackSectors({cells.Data(), count}, choice.encoding, own, &found, &data);
    }
    revolutionStart[revolutionsRead] = found.Size();
    // A revolution agrees while it gives every sector taken, good and
    // with the bytes taken.
    bool agrees[kMostRevolutions];
    for (int32_t k = 0; k < revolutionsRead; ++k) agrees[k] = true;
    fast |= choice.fast && bestIds > 0;
    cylinders = cylinder + 1 > cylinders ? cylinder + 1 : cylinders;
    const int32_t index = 2 * cylinder + head;
    Growing<uint8_t> voted;
    for (size_t i = 0; i < found.Size(); ++i) {
      // Only the first copy of each ID stands for it.
      bool seen = false;
      for (size_t j = 0; j < i && !seen; ++j) seen = SameId(found[j].sector, found[i].sector);
      if (seen) continue;
      // The first copy whose data's CRC holds; else a vote of three or
      // more full copies, else the first.
      const FoundSector* chosen = &found[i];
      int32_t copies = 0;
      int32_t copiesWithData = 0;
      for (size_t j = i; j < found.Size(); ++j) {
        if (!SameId(found[j].sector, found[i].sector) || found[j].size == 0) continue;
        ++copiesWithData;
        if (found[j].sector.status == d88::kStatusOk) {
          chosen = &found[j];
          copies = -1;
          break;
        }
        if (found[j].size == found[i].size) ++copies;
      }
      const DecodedSector* takenSector = &chosen->sector;
      const uint8_t* taken = data.Data() + chosen->data;
      size_t takenSize = chosen->size;
      DecodedSector flagged = found[i].sector;
      if (copies >= 3) {
        voted.Resize(found[i].size);
        for (size_t b = 0; b < found[i].size; ++b) {
          int32_t counts[256] = {};
          uint8_t most = data[found[i].data + b];
          for (size_t j = i; j < found.Size(); ++j) {
            if (!SameId(found[j].sector, found[i].sector) || found[j].size != found[i].size)
              continue;
            const uint8_t value = data[found[j].data + b];
            if (++counts[value] > counts[most]) most = value;
          }
          voted[b] = most;
        }
        taken = voted.Data();
        takenSize = voted.Size();
      }
      if (copies >= 0 && copiesWithData > 0) {
        flagged.copies = static_cast<uint8_t>(copiesWithData < 255 ? copiesWithData : 255);
        takenSector = &flagged;
      }
      if (!read.AddSector(index, *takenSector, taken, takenSize)) ++end->tracksCut;
      for (int32_t k = 0; k < revolutionsRead; ++k) {
        if (!agrees[k]) continue;
        bool same = false;
        for (size_t j = revolutionStart[k]; j < revolutionStart[k + 1] && !same; ++j) {
          same =
              SameId(found[j].sector, found[i].sector) &&
              found[j].sector.status == d88::kStatusOk && takenSector->status == d88::kStatusOk &&
              found[j].size == takenSize &&
              (takenSize == 0 || std::memcmp(data.Data() + found[j].data, taken, takenSize) == 0);
        }
        agrees[k] = same;
      }
    }
    TrackSource source;
    source.read = true;
    source.encoding = choice.encoding;
    source.kbitRate = choice.kbitRate;
    source.revolutions = revolutionsRead;
    for (int32_t k = 0; k < revolutionsRead; ++k) source.agreeing += agrees[k] ? 1 : 0;
    read.SetSource(index, source);
  }
  const int32_t mostC = PlaceByStep(read, cylinders, disk, &end->tracksLeftOut, &end->tracksCut);
  disk->media = fast ? d88::kMedia2HD : mostC + 1 <= 42 ? d88::kMedia2D : d88::kMedia2DD;
  return true;
}

}  // namespace quorlin::formats
