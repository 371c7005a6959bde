/*
 * Turns the outcome of a decode into text for the reports. One table pairs each kind of damage
 * with catalogue words and a fixed name; both damage lookups search it, and the walk over the
 * decode notes puts the words into its first note. The other functions word the format line and a
 * flagged sector, or count one track's records. No state is kept between calls: text goes into the
 * caller's buffer or to a callback.
 */
#include "report/source_words.h"

#include <cstdio>

#include "report/catalogue.h"
#include "report/words_room.h"

namespace quorlin {

namespace {

// `words` is looked up in the catalogue at each call, while `name` is handed out exactly as
// spelled in the table.
struct DamageText {
  formats::DecodeDamage damage;
  TextId words;
  const char* name;
};
// Rows are found by value, so their order is free. kNone has no row, and a damage without one gets
// "" as its words and null as its name.
constexpr DamageText kDamageTexts[] = {
    {formats::DecodeDamage::kEndsInHeader, TextId::kDamageEndsInHeader, "ends-in-header"},
    {formats::DecodeDamage::kEndsInComment, TextId::kDamageEndsInComment, "ends-in-comment"},
    {formats::DecodeDamage::kEndsInTrackHeader, TextId::kDamageEndsInTrackHeader,
     "ends-in-track-header"},
    {formats::DecodeDamage::kEndsInTrackMaps, TextId::kDamageEndsInTrackMaps, "ends-in-track-maps"},
    {formats::DecodeDamage::kEndsInSectors, TextId::kDamageEndsInSectors, "ends-in-sector-records"},
    {formats::DecodeDamage::kEndsInSectorData, TextId::kDamageEndsInSectorData,
     "ends-in-sector-data"},
    {formats::DecodeDamage::kUnknownMode, TextId::kDamageUnknownMode, "unknown-mode"},
    {formats::DecodeDamage::kUnknownSectorSize, TextId::kDamageUnknownSectorSize,
     "unknown-sector-size"},
    {formats::DecodeDamage::kUnknownRecord, TextId::kDamageUnknownRecord, "unknown-record"},
    {formats::DecodeDamage::kTrackListPastEnd, TextId::kDamageTrackListPastEnd,
     "track-list-past-end"},
    {formats::DecodeDamage::kTrackPastEnd, TextId::kDamageTrackPastEnd, "track-past-end"},
    {formats::DecodeDamage::kBadTrackHeader, TextId::kDamageBadTrackHeader, "bad-track-header"},
};

const DamageText* FindDamage(formats::DecodeDamage damage) {
  for (const DamageText& text : kDamageTexts) {
    if (text.damage == damage) return &text;
  }
  return nullptr;
}

}  // namespace

const char* DecodeDamageWords(formats::DecodeDamage damage) {
  const DamageText* text = FindDamage(damage);
  return text != nullptr ? Words(text->words) : "";
}

const char* DecodeDamageName(formats::DecodeDamage damage) {
  const DamageText* text = FindDamage(damage);
  return text != nullptr ? text->name : nullptr;
}

void ForEachDecodeNote(const formats::DecodedDump& dump,
                       void (*each)(void* context, const char* text), void* context) {
  // All the notes built here share this buffer, so `each` must use or copy its text before it
  // returns: the next note overwrites it.
  char text[kWordsRoom];
  const formats::DecodeEnd& end = dump.end;
  // The four tests are independent, so one dump can give anything from no note to four.
  if (end.why != formats::DecodeDamage::kNone) {
    WordsInto(
        text, sizeof text, TextId::kDecodeEnded,
        {formats::FormatName(dump.format, dump.geometry), end.offset, DecodeDamageWords(end.why)});
    each(context, text);
  }
  if (end.checksumFails) each(context, Words(TextId::kDecodeChecksum));
  if (end.tracksLeftOut > 0) {
    WordsInto(
        text, sizeof text,
        end.tracksLeftOut == 1 ? TextId::kDecodeTracksLeftOutOne : TextId::kDecodeTracksLeftOut,
        {end.tracksLeftOut});
    each(context, text);
  }
  if (end.tracksCut > 0) {
    WordsInto(text, sizeof text,
              end.tracksCut == 1 ? TextId::kDecodeTracksCutOne : TextId::kDecodeTracksCut,
              {end.tracksCut});
    each(context, text);
  }
}

void FormatLineText(const formats::DecodedDump& dump, char* text, size_t size) {
  if (dump.format == formats::DumpFormat::kPlain) {
    // Any geometry other than k2DD is worded as 40.
    WordsInto(text, size, TextId::kReportPlainFormat,
              {dump.geometry == formats::PlainGeometry::k2DD ? 80 : 40});
  } else {
    WordsInto(text, size, TextId::kReportFormat, {formats::FormatName(dump.format, dump.geometry)});
  }
}

void FlaggedSectorText(const formats::DecodedDisk& disk, int32_t i, char* text, size_t size) {
  const formats::DecodedSector& sector = disk.RecordSector(i);
  // Four ints of at most 11 characters, 11 characters of letters and spaces and the final null
  // make 56, so the ID always fits.
  char id[64];
  std::snprintf(id, sizeof id, "C %d H %d R %d N %d", sector.c, sector.h, sector.r, sector.n);
  // Three or more copies were voted on and a single one was all there was; every other count, such
  // as 2, takes the "first" wording. PrintTracksRead skips records with 0 copies before it calls
  // this.
  const TextId words = sector.copies >= 3   ? TextId::kReportFlaggedVoted
                       : sector.copies == 1 ? TextId::kReportFlaggedOnly
                                            : TextId::kReportFlaggedFirst;
  WordsInto(text, size, words, {disk.RecordTrack(i), id, static_cast<int32_t>(sector.copies)});
}

// Goes through the whole disk's records on each call, so a track's records need not be adjacent; a
// track without records gives two zeros.
TrackTally TallyTrack(const formats::DecodedDisk& disk, int32_t track) {
  TrackTally tally;
  for (int32_t i = 0; i < disk.RecordCount(); ++i) {
    if (disk.RecordTrack(i) != track) continue;
    ++tally.sectors;
    const uint8_t status = disk.RecordSector(i).status;
    // A record with any other status still counts in `sectors`, so the two CRC errors are a subset
    // of that total.
    if (status == d88::kStatusIdCrcError || status == d88::kStatusDataCrcError) ++tally.crcFailures;
  }
  return tally;
}

}  // namespace quorlin
