/*
 * Tells which format a dump is in and decodes it into D88 bytes. FormatOfDump tries the marks in a
 * file's first bytes, then its size together with its name, and falls back to D88. DecodeDump
 * takes that answer, has the format's own decoder fill the dump's disk, and writes the disk out
 * through WriteD88.
 */
#include "formats/dump.h"

#include <cstring>

#include "formats/hfe.h"
#include "formats/imd.h"
#include "formats/scp.h"

namespace quorlin::formats {

namespace {

// Whether `name` ends in `ending`, letters in any case.
bool EndsWith(const char* name, const char* ending) {
  // Only `name` is folded to lower case, so `ending` must be given in lower case.
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  const size_t endingLength = std::strlen(ending);
  if (length < endingLength) return false;
  for (size_t i = 0; i < endingLength; ++i) {
    char c = name[length - endingLength + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

DumpFormat FormatOfDump(const uint8_t* start, int32_t count, int64_t fileSize, const char* name) {
  if (LooksLikeImd(start, count)) return DumpFormat::kImd;
  if (LooksLikeHfe(start, count)) {
    return std::memcmp(start, "HXCHFEV3", 8) == 0 ? DumpFormat::kHfeV3 : DumpFormat::kHfe;
  }
  if (LooksLikeScp(start, count)) return DumpFormat::kScp;
  const PlainGeometry geometry = PlainGeometryOfSize(fileSize);
  // Name and size must agree: a ".2d" file of the 2DD size is taken as D88, while ".img" goes with
  // either size.
  if ((geometry == PlainGeometry::k2D && EndsWith(name, ".2d")) ||
      (geometry == PlainGeometry::k2DD && EndsWith(name, ".2dd")) ||
      (geometry != PlainGeometry::kNone && EndsWith(name, ".img"))) {
    return DumpFormat::kPlain;
  }
  return DumpFormat::kD88;
}

void DecodeDump(DumpFormat format, const uint8_t* bytes, int64_t size, DecodedDump* dump) {
  dump->format = format;
  dump->fileSize = size;
  dump->geometry = PlainGeometry::kNone;
  // The results of an earlier decode are reset first, so a dump can be used again.
  dump->end = DecodeEnd();
  dump->disk.Clear();
  switch (format) {
    case DumpFormat::kImd: DecodeImd(bytes, size, &dump->disk, &dump->end); break;
    case DumpFormat::kHfe:
    case DumpFormat::kHfeV3: DecodeHfe(bytes, size, &dump->disk, &dump->end); break;
    case DumpFormat::kScp: DecodeScp(bytes, size, &dump->disk, &dump->end); break;
    case DumpFormat::kPlain:
      dump->geometry = PlainGeometryOfSize(size);
      DecodePlainImage(bytes, size, &dump->disk);
      break;
    case DumpFormat::kD88: break;
  }
  // Cleared because WriteD88 appends. For kD88 no decoder runs, and the result is a bare header
  // with no tracks.
  dump->d88.Clear();
  dump->disk.WriteD88(&dump->d88);
}

const char* FormatName(DumpFormat format, PlainGeometry geometry) {
  switch (format) {
    case DumpFormat::kImd: return "IMD";
    case DumpFormat::kHfe: return "HFE";
    case DumpFormat::kHfeV3: return "HFE v3";
    case DumpFormat::kScp: return "SCP";
    // Any geometry but k2DD, kNone included, is named "plain 2D".
    case DumpFormat::kPlain: return geometry == PlainGeometry::k2DD ? "plain 2DD" : "plain 2D";
    case DumpFormat::kD88: break;
  }
  return "D88";
}

}  // namespace quorlin::formats
