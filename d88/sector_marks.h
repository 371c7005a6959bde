// What the bytes of a D88 file say about how the disk was dumped: the
// media type of an image, and the density, deleted mark and status of a
// sector. Every meaning the project gives these bytes is named here.
#ifndef QUORLIN_D88_SECTOR_MARKS_H_
#define QUORLIN_D88_SECTOR_MARKS_H_

#include <cstdint>

namespace quorlin::d88 {

/// Media type byte (image header byte 0x1B).
inline constexpr uint8_t kMedia2D = 0x00;
inline constexpr uint8_t kMedia2DD = 0x10;
inline constexpr uint8_t kMedia2HD = 0x20;
inline constexpr uint8_t kMedia1D = 0x30;
inline constexpr uint8_t kMedia1DD = 0x40;

/// The name of media type `type`, such as "2D"; "" for a type without one.
inline const char* MediaName(int32_t type) {
  switch (type) {
    case kMedia2D: return "2D";
    case kMedia2DD: return "2DD";
    case kMedia2HD: return "2HD";
    case kMedia1D: return "1D";
    case kMedia1DD: return "1DD";
    default: return "";
  }
}

/// Whether media type `type` is recorded in double density throughout.
inline bool IsDoubleDensityMedia(int32_t type) {
  return type == kMedia2D || type == kMedia2DD || type == kMedia2HD;
}

/// Image header byte 0x1A: write protection.
inline constexpr uint8_t kWriteProtected = 0x10;

/// Sector header byte 6: the density the sector was recorded in.
inline constexpr uint8_t kDoubleDensity = 0x00;
inline constexpr uint8_t kSingleDensity = 0x40;

/// Sector header byte 7: the deleted-data address mark.
inline constexpr uint8_t kDeletedData = 0x10;

/// Sector header byte 8: the controller's status when the dump read the
/// sector. 0x00 is a clean read.
inline constexpr uint8_t kStatusOk = 0x00;
inline constexpr uint8_t kStatusIdCrcError = 0xA0;
inline constexpr uint8_t kStatusDataCrcError = 0xB0;
inline constexpr uint8_t kStatusNoAddressMark = 0xE0;
inline constexpr uint8_t kStatusNoDataMark = 0xF0;

/// What status byte `status` means, such as "data CRC error"; "read error"
/// for a status other than 0x00 without a name of its own.
inline const char* StatusMeaning(uint8_t status) {
  switch (status) {
    case kStatusOk: return "no error";
    case kStatusIdCrcError: return "ID CRC error";
    case kStatusDataCrcError: return "data CRC error";
    case kStatusNoAddressMark: return "no address mark";
    case kStatusNoDataMark: return "no data mark";
    default: return "read error";
  }
}

}  // namespace quorlin::d88

#endif  // QUORLIN_D88_SECTOR_MARKS_H_
