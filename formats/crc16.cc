#include "formats/crc16.h"

namespace quorlin::formats {

namespace {

// The CRC of each byte value, made once at compile time.
struct Table {
  uint16_t of[256];
  constexpr Table() : of() {
    for (int value = 0; value < 256; ++value) {
      uint16_t crc = static_cast<uint16_t>(value << 8);
      for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
      }
      of[value] = crc;
    }
  }
};
constexpr Table kTable;

}  // namespace

uint16_t Crc16(const uint8_t* bytes, size_t size, uint16_t crc) {
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ kTable.of[((crc >> 8) ^ bytes[i]) & 0xFF]);
  }
  return crc;
}

}  // namespace quorlin::formats
