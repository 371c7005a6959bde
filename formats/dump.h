// A dump in any format the programs read, told by its own marks (a plain
// sector image by its name and size), and decoded into the reader's own
// records: the bytes of a D88 file, which D88Image reads by every rule it
// reads a D88 file by.
#ifndef QUORLIN_FORMATS_DUMP_H_
#define QUORLIN_FORMATS_DUMP_H_

#include <cstdint>

#include "extract/growing.h"
#include "formats/decoded_disk.h"
#include "formats/plain_image.h"

namespace quorlin::formats {

enum class DumpFormat : uint8_t {
  kD88,
  kImd,    ///< ImageDisk
  kHfe,    ///< HFE v1 ("HXCPICFE")
  kHfeV3,  ///< HFE v3 ("HXCHFEV3")
  kScp,    ///< SuperCard Pro flux
  kPlain,  ///< a plain sector image (.2d, .2dd, .img named on the command line)
};

/// The bytes a format is told by: at least this many of a file's start
/// (fewer where it is shorter).
inline constexpr int32_t kFormatMarkBytes = 16;

/// The format of a file of `fileSize` bytes named `name` that starts with
/// the `count` bytes at `start`: ImageDisk, HFE or SCP by their marks; a
/// plain image for a name ending in ".2d" (any case) of 327,680 bytes or
/// ".2dd" of 655,360, and one ending in ".img" of either size (a name a
/// scan never takes from a folder, so such a file is read only where it is
/// named); kD88 for anything else. Whether a file with another format's mark is a D88 file
/// all the same is the reader's to say (D88Image::StartsAsD88).
DumpFormat FormatOfDump(const uint8_t* start, int32_t count, int64_t fileSize, const char* name);

/// A dump decoded from another format, and the D88 file it makes.
struct DecodedDump {
  DumpFormat format = DumpFormat::kD88;
  int64_t fileSize = 0;                           ///< of the file decoded
  PlainGeometry geometry = PlainGeometry::kNone;  ///< of a plain image
  DecodeEnd end;                                  ///< where a damaged file ended
  DecodedDisk disk;                               ///< its records, and how each track was read
  Growing<uint8_t> d88;                           ///< `disk` as a D88 file

  /// Whether the decode left anything of the file unread or in doubt: it
  /// ended early, cut or left out tracks, or the file's checksum fails.
  bool Damaged() const {
    return end.why != DecodeDamage::kNone || end.tracksLeftOut > 0 || end.tracksCut > 0 ||
           end.checksumFails;
  }
};

/// Decodes the `size` bytes at `bytes`, a file of `format` (not kD88), into
/// `*dump`, its records written out as a D88 file in `dump->d88`. Reads at
/// most twice the file's bytes and keeps at most kMostTrackData a track.
void DecodeDump(DumpFormat format, const uint8_t* bytes, int64_t size, DecodedDump* dump);

/// The format's name as the reports give it: "D88", "IMD", "HFE", "HFE v3",
/// "SCP", "plain 2D" or "plain 2DD" (`geometry` for a plain image).
const char* FormatName(DumpFormat format, PlainGeometry geometry);

}  // namespace quorlin::formats

#endif  // QUORLIN_FORMATS_DUMP_H_
