/*
 * Turns tracks of records into the bytes of an SCP file. For each revolution, TrackCells gives the
 * cells, the last gap is stretched to a full turn, and the distances between set cells become flux
 * times in units of 25 ns. Offsets, counts and the checksum are filled in once the bytes they
 * describe exist. Tracks must come in ascending order, numbered 0 to 167, each with at least as
 * many revolutions as the first.
 */
#include "testing/scp_writer.h"

#include <cstdint>

#include "testing/track_writer.h"

namespace d88test {

namespace {

void PutLE32(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Cells are packed from the top bit down: cell 10 is bit 5 of byte 1.
int Cell(const Bytes& cells, size_t at) { return (cells[at / 8] >> (7 - at % 8)) & 1; }

}  // namespace

Bytes ScpFile(const std::vector<ScpTrack>& tracks, const ScpFlux& flux) {
  const size_t revolutions = tracks.empty() ? 0 : tracks[0].revolutions.size();
  Bytes out(0x10 + 168 * 4, 0);
  out[0] = 'S';
  out[1] = 'C';
  out[2] = 'P';
  out[3] = 0x19;
  out[5] = static_cast<uint8_t>(revolutions);
  out[6] = static_cast<uint8_t>(tracks.empty() ? 0 : tracks.front().number);
  out[7] = static_cast<uint8_t>(tracks.empty() ? 0 : tracks.back().number);
  out[8] = 1;  // flux from the index
  uint32_t seed = 12345;
  for (const ScpTrack& track : tracks) {
    const size_t header = out.size();
    PutLE32(out, 0x10 + 4 * static_cast<size_t>(track.number), static_cast<uint32_t>(header));
    out.resize(header + 4 + 12 * revolutions, 0);
    out[header] = 'T';
    out[header + 1] = 'R';
    out[header + 2] = 'K';
    out[header + 3] = static_cast<uint8_t>(track.number);
    for (size_t k = 0; k < revolutions; ++k) {
      size_t count = 0;
      // Single-density records are FM, their cells twice as long.
      const std::vector<SectorRecord>& records = track.revolutions[k];
      const bool fm = !records.empty() && records[0].density == 0x40;
      Bytes cells = TrackCells(records, fm, &count);
      // The track written fills the revolution: the last gap goes on to
      // 200 ms (at 300 rpm), its last byte's cells again and again.
      const size_t revolutionCells = static_cast<size_t>(200e6 / (fm ? 4000.0 : 2000.0));
      if (count >= 16) {
        const size_t last = count - 16;
        while (count < revolutionCells) {
          // Cycles through the last 16 cells, one byte with its clock bits: from a count of 100,
          // it copies cells 84 to 99, then 84 again.
          const size_t from = last + (count - last) % 16;
          const int bit = Cell(cells, from);
          if (count % 8 == 0) cells.push_back(0);
          if (bit)
            cells[count / 8] = static_cast<uint8_t>(cells[count / 8] | (0x80 >> (count % 8)));
          ++count;
        }
      }
      const size_t data = out.size();
      uint32_t fluxCount = 0;
      uint64_t total = 0;
      double since = 0;
      const double cell = (fm ? 4000.0 : 2000.0) / flux.speed;
      for (size_t i = 0; i < count; ++i) {
        since += cell;
        if (!Cell(cells, (i + flux.start) % count)) continue;
        // The seed runs on across revolutions and tracks, so their jitter differs, yet each call
        // makes the same file.
        seed = seed * 1103515245 + 12345;
        // A jitter of 100 takes the remainder by 201, 0 to 200, and shifts it to -100 to 100.
        const int jitter =
            flux.jitter > 0 ? static_cast<int>((seed >> 16) % (2 * flux.jitter + 1)) - flux.jitter
                            : 0;
        uint32_t units = static_cast<uint32_t>((since + jitter) / 25.0 + 0.5);
        total += units;
        since = 0;
        // A zero entry stands for 65536 units: 70000 is written as 0 and then 4464, and counts as
        // two entries.
        while (units > 65535) {
          out.push_back(0);
          out.push_back(0);
          ++fluxCount;
          units -= 65536;
        }
        out.push_back(static_cast<uint8_t>(units >> 8));
        out.push_back(static_cast<uint8_t>(units));
        ++fluxCount;
      }
      const size_t entry = header + 4 + 12 * k;
      PutLE32(out, entry, static_cast<uint32_t>(total));
      PutLE32(out, entry + 4, fluxCount);
      // Counted from the track's own header, unlike the table's entries, which count from the
      // start of the file.
      PutLE32(out, entry + 8, static_cast<uint32_t>(data - header));
    }
  }
  uint32_t sum = 0;
  // Comes last, as the sum covers the track table and all the flux data, but not the header that
  // holds it.
  for (size_t i = 0x10; i < out.size(); ++i) sum += out[i];
  PutLE32(out, 0x0C, sum);
  return out;
}

}  // namespace d88test
