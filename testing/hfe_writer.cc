/*
 * Builds an HFE file in memory: a header block, a track list block, then each cylinder's two sides
 * as interleaved cell streams. TrackCells encodes the records, and every stream byte is
 * bit-reversed on its way in. Track list entries are filled in as each cylinder is appended.
 */
#include "testing/hfe_writer.h"

#include <cstring>

#include "testing/track_writer.h"

namespace d88test {

namespace {

// Bit i moves to bit 7 - i, so 0xF1 becomes 0x8F.
uint8_t Reversed(uint8_t byte) {
  uint8_t out = 0;
  for (int i = 0; i < 8; ++i) out = static_cast<uint8_t>(out | ((byte >> i) & 1) << (7 - i));
  return out;
}

void PutLE16(Bytes& out, size_t at, unsigned value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

Bytes HfeFile(const std::vector<HfeCylinder>& cylinders, bool fm, bool v3) {
  // The track list has 512 bytes at 4 a cylinder, so at most 128 cylinders fit before entries
  // would run into track data.
  Bytes out(1024, 0xFF);  // the header's block, then the track list's
  std::memcpy(out.data(), v3 ? "HXCHFEV3" : "HXCPICFE", 8);
  out[8] = 0;
  out[9] = static_cast<uint8_t>(cylinders.size());
  out[10] = 2;
  out[11] = fm ? 2 : 0;  // ISOIBM_FM, ISOIBM_MFM: a hint
  PutLE16(out, 12, 250);
  PutLE16(out, 14, 300);
  out[16] = 7;
  out[17] = 1;
  PutLE16(out, 18, 1);  // the track list in block 1
  for (size_t cylinder = 0; cylinder < cylinders.size(); ++cylinder) {
    Bytes sides[2];
    for (int side = 0; side < 2; ++side) {
      size_t count = 0;
      // A side of single-density records is FM whatever the file's hint.
      const std::vector<SectorRecord>& records = cylinders[cylinder].sides[side];
      const bool sideFm = fm || (!records.empty() && records[0].density == 0x40);
      const Bytes cells = TrackCells(records, sideFm, &count);
      if (v3) {
        // The last byte is SETBITRATE's operand, not a fourth opcode.
        for (const uint8_t op : {uint8_t{0xF1}, uint8_t{0xF0}, uint8_t{0xF2}, uint8_t{0x48}}) {
          sides[side].push_back(Reversed(op));
        }
      }
      for (const uint8_t byte : cells) sides[side].push_back(Reversed(byte));
    }
    const size_t length = std::max(sides[0].size(), sides[1].size());
    // The track list holds one length for both sides, so the shorter side is padded with zeros.
    for (Bytes& side : sides) side.resize(length, 0);
    // Rounds up: 600 bytes a side take 3 blocks, the last with 88 bytes of data and 168 zeros.
    const size_t blocks = (length + 255) / 256;
    // Taken before the data is appended, so it is where this cylinder starts, in units of 512
    // bytes; the first starts at 2. Each pass below adds 512 bytes, which keeps the next start
    // aligned.
    PutLE16(out, 512 + 4 * cylinder, static_cast<unsigned>(out.size() / 512));
    PutLE16(out, 512 + 4 * cylinder + 2, static_cast<unsigned>(2 * length));
    for (size_t block = 0; block < blocks; ++block) {
      for (int side = 0; side < 2; ++side) {
        for (size_t i = 0; i < 256; ++i) {
          const size_t k = block * 256 + i;
          out.push_back(k < length ? sides[side][k] : 0);
        }
      }
    }
  }
  return out;
}

std::vector<HfeCylinder> SampleHfeCylinders() {
  std::vector<HfeCylinder> cylinders(40);
  for (int track = 0; track < 80; ++track) {
    cylinders[static_cast<size_t>(track / 2)].sides[track % 2] = StandardTrack(track);
  }
  return cylinders;
}

}  // namespace d88test
