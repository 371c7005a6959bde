// The CRC a floppy controller writes after each ID and data field:
// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, most significant
// bit first). In MFM it covers the three A1 sync bytes, the mark and the
// field; in FM the mark and the field.
#ifndef QUORLIN_FORMATS_CRC16_H_
#define QUORLIN_FORMATS_CRC16_H_

#include <cstddef>
#include <cstdint>

namespace quorlin::formats {

/// The CRC of `size` bytes at `bytes`, going on from `crc` (0xFFFF to
/// start).
uint16_t Crc16(const uint8_t* bytes, size_t size, uint16_t crc = 0xFFFF);

}  // namespace quorlin::formats

#endif  // QUORLIN_FORMATS_CRC16_H_
