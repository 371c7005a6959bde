/*
 * Builds an ImageDisk file in memory: a comment, then for each track a header, its sector maps and
 * its sector data. ImdFile looks through a track's records first, because the header must announce
 * which optional maps follow it.
 */
#include "testing/imd_writer.h"

#include <string>

namespace d88test {

namespace {

// The smallest code whose 128 << code holds `size`: 128 gives 0, 256 gives 1 and 300 gives 2.
uint8_t SizeCode(size_t size) {
  uint8_t code = 0;
  while ((128u << code) < size) ++code;
  return code;
}

}  // namespace

Bytes ImdFile(const std::vector<ImdTrack>& tracks) {
  const std::string comment = "IMD 1.18: 04/01/2027 12:00:00\r\nquorlin's tests\r\n";
  Bytes out(comment.begin(), comment.end());
  // This byte ends the comment, so the text before it must not contain one.
  out.push_back(0x1A);
  for (const ImdTrack& track : tracks) {
    bool cylinderMap = false;
    bool headMap = false;
    bool oneSize = true;
    for (const SectorRecord& record : track.records) {
      cylinderMap |= record.c != track.cylinder;
      headMap |= record.h != track.head;
      oneSize &= record.data.size() == track.records[0].data.size();
    }
    out.push_back(track.mode);
    out.push_back(track.cylinder);
    // The top two bits announce the maps: head 1 with only a cylinder map is written as 0x81.
    out.push_back(
        static_cast<uint8_t>(track.head | (cylinderMap ? 0x80 : 0) | (headMap ? 0x40 : 0)));
    out.push_back(static_cast<uint8_t>(track.records.size()));
    const size_t size = track.records.empty() ? 256 : track.records[0].data.size();
    // 0xFF announces a table of sizes, one 16-bit value per sector, in place of a common size
    // code. A track with no records keeps oneSize and gets the code for 256.
    out.push_back(oneSize ? SizeCode(size) : 0xFF);
    for (const SectorRecord& record : track.records) out.push_back(record.r);
    if (cylinderMap) {
      for (const SectorRecord& record : track.records) out.push_back(record.c);
    }
    if (headMap) {
      for (const SectorRecord& record : track.records) out.push_back(record.h);
    }
    if (!oneSize) {
      for (const SectorRecord& record : track.records) {
        out.push_back(static_cast<uint8_t>(record.data.size()));
        out.push_back(static_cast<uint8_t>(record.data.size() >> 8));
      }
    }
    for (const SectorRecord& record : track.records) {
      // An unavailable sector is a lone 0 with no data after it, though it still has its place in
      // the maps above.
      if (record.status == 0xF0) {
        out.push_back(0);
        continue;
      }
      // Empty data cannot be compressed, as it has no first byte to repeat.
      bool same = !record.data.empty();
      for (const uint8_t byte : record.data) same &= byte == record.data[0];
      const int deleted = record.deletedMark != 0 ? 2 : 0;
      const int error = record.status == 0xB0 ? 4 : 0;
      // The type adds up from its parts: a compressed, deleted sector with a data error is 2 + 2 +
      // 4 = 8.
      out.push_back(static_cast<uint8_t>((same ? 2 : 1) + deleted + error));
      if (same) {
        out.push_back(record.data[0]);
      } else {
        out.insert(out.end(), record.data.begin(), record.data.end());
      }
    }
  }
  return out;
}

std::vector<ImdTrack> SampleImdTracks(int step) {
  std::vector<ImdTrack> tracks;
  for (int track = 0; track < 80; ++track) {
    ImdTrack imd;
    // With `step` 2, track 5 is read at cylinder 4 while its records keep C 2, so ImdFile writes a
    // cylinder map for it.
    imd.cylinder = static_cast<uint8_t>(step * (track / 2));
    imd.head = static_cast<uint8_t>(track % 2);
    imd.records = StandardTrack(track);
    tracks.push_back(imd);
  }
  return tracks;
}

}  // namespace d88test
