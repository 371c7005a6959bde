#include "formats/hfe.h"

#include <cstring>

#include "d88/little_endian.h"
#include "formats/bitstream.h"

namespace quorlin::formats {

namespace {

constexpr int64_t kBlock = 512;
constexpr int64_t kHeaderSize = 26;

// The v3 opcodes, in the stream's bit order.
constexpr uint8_t kNop = 0xF0;
constexpr uint8_t kSetIndex = 0xF1;
constexpr uint8_t kSetBitRate = 0xF2;
constexpr uint8_t kSkipBits = 0xF3;
constexpr uint8_t kRand = 0xF4;

// Each byte value with its bits the other way round, made once.
struct ReversedBytes {
  uint8_t of[256];
  constexpr ReversedBytes() : of() {
    for (int value = 0; value < 256; ++value) {
      int out = 0;
      for (int bit = 0; bit < 8; ++bit) out |= ((value >> bit) & 1) << (7 - bit);
      of[value] = static_cast<uint8_t>(out);
    }
  }
};
constexpr ReversedBytes kReversed;

// Appends `count` cells of `byte`, from its most significant bit, to
// `cells` (of `*used` cells so far).
void AppendCells(uint8_t byte, int count, Growing<uint8_t>* cells, size_t* used) {
  if (count == 8 && *used % 8 == 0) {
    cells->Push(byte);  // whole, as most bytes come
    *used += 8;
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (*used % 8 == 0) cells->Push(0);
    if ((byte >> (7 - i)) & 1) {
      (*cells)[cells->Size() - 1] =
          static_cast<uint8_t>((*cells)[cells->Size() - 1] | (0x80 >> (*used % 8)));
    }
    ++*used;
  }
}

// The cells of one side of a track: its bytes in the file's bit order,
// made most significant first, the opcodes of version 3 taken out.
void SideCells(const uint8_t* bytes, int64_t offset, int64_t length, int side, bool v3,
               Growing<uint8_t>* cells, size_t* count) {
  cells->Clear();
  *count = 0;
  // Byte k of the side lies in block k / 256, in the half of its side.
  const int64_t sideLength = length / 2;
  const auto byteAt = [&](int64_t k) {
    return kReversed.of[bytes[offset + (k / 256) * kBlock + side * 256 + (k % 256)]];
  };
  if (!v3) {
    // No opcodes: the side's bytes as they are, each half block at once.
    cells->Reserve(static_cast<size_t>(sideLength));
    for (int64_t k = 0; k < sideLength; ++k) cells->Push(byteAt(k));
    *count = static_cast<size_t>(sideLength) * 8;
    return;
  }
  for (int64_t k = 0; k < sideLength; ++k) {
    const uint8_t byte = byteAt(k);
    if (!v3 || byte < kNop || byte > kRand) {
      AppendCells(byte, 8, cells, count);
      continue;
    }
    if (byte == kNop || byte == kSetIndex) continue;  // no cell
    if (byte == kSetBitRate) {
      ++k;  // its argument, the rate: the cells are read as they are
    } else if (byte == kSkipBits) {
      // Its argument, then the byte whose first cells it skips.
      if (k + 2 >= sideLength) break;
      const int skip = byteAt(k + 1) & 7;
      AppendCells(static_cast<uint8_t>(byteAt(k + 2) << skip), 8 - skip, cells, count);
      k += 2;
    } else if (byte == kRand) {
      AppendCells(0x00, 8, cells, count);  // weak bits: no transition kept
    }
  }
}

}  // namespace

bool LooksLikeHfe(const uint8_t* bytes, int64_t size) {
  return size >= 8 &&
         (std::memcmp(bytes, "HXCPICFE", 8) == 0 || std::memcmp(bytes, "HXCHFEV3", 8) == 0);
}

bool DecodeHfe(const uint8_t* bytes, int64_t size, DecodedDisk* disk, DecodeEnd* end) {
  *end = DecodeEnd();
  if (!LooksLikeHfe(bytes, size)) return false;
  if (size < kHeaderSize) {
    end->offset = size;
    end->why = DecodeDamage::kEndsInHeader;
    return true;
  }
  const bool v3 = std::memcmp(bytes, "HXCHFEV3", 8) == 0;
  const int32_t trackCount = bytes[9];
  const int32_t sides = bytes[10] > 1 ? 2 : 1;
  const int32_t bitRate = d88::ReadLE16(bytes + 12);
  // ISOIBM_FM and EMU_FM; anything else is taken for MFM first.
  const Encoding hint = bytes[11] == 2 || bytes[11] == 3 ? Encoding::kFm : Encoding::kMfm;
  const int64_t list = static_cast<int64_t>(d88::ReadLE16(bytes + 18)) * kBlock;
  if (list + 4 * trackCount > size) {
    end->offset = list < size ? list : size;
    end->why = DecodeDamage::kTrackListPastEnd;
    return true;
  }
  // Every side decoded at index 2 × cylinder + head first; placed once
  // the step is known.
  DecodedDisk read;
  Growing<uint8_t> cells;
  size_t count = 0;
  int32_t cylinders = 0;
  for (int32_t cylinder = 0; cylinder < trackCount && 2 * cylinder + 1 < kTrackCount; ++cylinder) {
    const int64_t offset =
        static_cast<int64_t>(d88::ReadLE16(bytes + list + 4 * cylinder)) * kBlock;
    const int64_t length = d88::ReadLE16(bytes + list + 4 * cylinder + 2);
    const int64_t blocks = (length / 2 + 255) / 256;
    if (offset + blocks * kBlock > size) {
      end->offset = offset < size ? offset : size;
      end->why = DecodeDamage::kTrackPastEnd;
      break;
    }
    cylinders = cylinder + 1;
    for (int side = 0; side < sides; ++side) {
      SideCells(bytes, offset, length, side, v3, &cells, &count);
      // The header's encoding is a hint: tried first, the other where it
      // finds no sector.
      DecodedDisk found;
      TrackSource source;
      source.read = true;
      source.encoding = hint;
      source.kbitRate = bitRate;
      if (DecodeTrack({cells.Data(), count}, hint, 0, &found).ids == 0) {
        source.encoding = hint == Encoding::kFm ? Encoding::kMfm : Encoding::kFm;
        DecodeTrack({cells.Data(), count}, source.encoding, 0, &found);
      }
      found.SetSource(0, source);
      if (!read.CopyTrack(found, 0, 2 * cylinder + side)) ++end->tracksCut;
    }
  }
  const int32_t mostC = PlaceByStep(read, cylinders, disk, &end->tracksLeftOut, &end->tracksCut);
  disk->media = bitRate >= 400 ? d88::kMedia2HD : mostC + 1 <= 42 ? d88::kMedia2D : d88::kMedia2DD;
  return true;
}

}  // namespace quorlin::formats
