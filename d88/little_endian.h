// Little-endian integers as the D88 format stores them, assembled byte by
// byte so the result does not depend on the host's byte order.
#ifndef QUORLIN_D88_LITTLE_ENDIAN_H_
#define QUORLIN_D88_LITTLE_ENDIAN_H_

#include <cstdint>

namespace quorlin::d88 {

/// The unsigned 16-bit value stored at p[0..1], least significant byte first.
inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

/// The unsigned 32-bit value stored at p[0..3], least significant byte first.
inline uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

/// `value` read as a two's-complement signed 32-bit number.
inline int32_t AsSigned32(uint32_t value) {
  return value <= INT32_MAX ? static_cast<int32_t>(value) : -static_cast<int32_t>(~value) - 1;
}

}  // namespace quorlin::d88

#endif  // QUORLIN_D88_LITTLE_ENDIAN_H_
