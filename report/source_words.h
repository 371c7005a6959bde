// The words of how a dump of another format was decoded, as every face
// gives them: quorlin's lines, d88info's report, map and JSON, the page.
#ifndef QUORLIN_REPORT_SOURCE_WORDS_H_
#define QUORLIN_REPORT_SOURCE_WORDS_H_

#include <cstddef>
#include <cstdint>

#include "formats/dump.h"

namespace quorlin {

/// Calls `each` with the words of each note on how `dump`'s decode went,
/// in this order: where a damaged file's decode ended and why ("IMD file:
/// decoding ended at byte 1234: the file ends inside a sector's data; the
/// tracks before it are read"), a checksum that fails, tracks left out,
/// tracks cut. None for a whole file.
void ForEachDecodeNote(const formats::DecodedDump& dump,
                       void (*each)(void* context, const char* text), void* context);

/// The words of the reason a decode ended, "the file ends inside its
/// header", ...; "" for none.
const char* DecodeDamageWords(formats::DecodeDamage damage);

/// The name of `damage` in JSON: "ends-in-header", ...; null for none.
const char* DecodeDamageName(formats::DecodeDamage damage);

/// The report's line on a dump's format, without its newline: "format:
/// SCP, read as the D88 image it decodes to (...)", or for a plain image
/// the geometry taken.
void FormatLineText(const formats::DecodedDump& dump, char* text, size_t size);

/// The words of a flux sector no revolution read cleanly: record `i` of
/// `disk`, with its track, its ID and how its bytes were chosen.
void FlaggedSectorText(const formats::DecodedDisk& disk, int32_t i, char* text, size_t size);

/// What the records of track `track` of `disk` are: how many, and how
/// many of them failed a CRC (of the ID or of the data).
struct TrackTally {
  int32_t sectors = 0;
  int32_t crcFailures = 0;
};
TrackTally TallyTrack(const formats::DecodedDisk& disk, int32_t track);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_SOURCE_WORDS_H_
