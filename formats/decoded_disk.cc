/*
 * Gathers the sector records of a disk in one flat list and turns them into the bytes of a D88
 * file. Each record holds an offset into a shared byte store, and AddSector keeps the per-track
 * totals of bytes and records in step with the list. Records of different tracks may be
 * interleaved, so readers filter the list by track and WriteD88 regroups it. PlaceByStep works on
 * two such disks, copying tracks from the positions a drive read them at to the indexes their IDs
 * call for.
 */
#include "formats/decoded_disk.h"

#include <cstring>

namespace quorlin::formats {

namespace {

// The track table starts at 0x20 with four bytes a track: 0x20 + 4 × 164 = 0x2B0, so this must
// change with kTrackCount.
constexpr size_t kHeaderSize = 0x2B0;

void PutLE16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutLE32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void DecodedDisk::Clear() {
  media = d88::kMedia2D;
  records_.Clear();
  data_.Clear();
  for (int32_t track = 0; track < kTrackCount; ++track) {
    trackData_[track] = 0;
    trackSectors_[track] = 0;
    sources_[track] = TrackSource();
  }
}

bool DecodedDisk::HasTrack(int32_t track) const {
  return track >= 0 && track < kTrackCount && trackSectors_[track] > 0;
}

int32_t DecodedDisk::SectorCount(int32_t track) const {
  return track >= 0 && track < kTrackCount ? trackSectors_[track] : 0;
}

bool DecodedDisk::AddSector(int32_t track, const DecodedSector& sector, const uint8_t* data,
                            size_t size) {
  if (track < 0 || track >= kTrackCount) return false;
  // Checked before anything is pushed, so a refused record leaves the totals true. Exactly 65,536
  // bytes still fit, and a full track still takes a record without data.
  if (trackData_[track] + size > kMostTrackData) return false;
  records_.Push(Record{track, sector, data_.Size(), size});
  data_.Append(data, size);
  trackData_[track] += size;
  ++trackSectors_[track];
  return true;
}

int32_t DecodedDisk::UsualC(int32_t track) const {
  int32_t counts[256] = {};
  int32_t usual = -1;
  for (const Record& record : records_) {
    if (record.track != track) continue;
    const int32_t c = record.sector.c;
    ++counts[c];
    // Only a strictly higher count displaces the leader, so on a tie the C that got there first
    // stays: 1, 2, 2, 1 gives 2.
    if (usual < 0 || counts[c] > counts[usual]) usual = c;
  }
  return usual;
}

TrackSource DecodedDisk::Source(int32_t track) const {
  return track >= 0 && track < kTrackCount ? sources_[track] : TrackSource();
}

void DecodedDisk::SetSource(int32_t track, const TrackSource& source) {
  if (track >= 0 && track < kTrackCount) sources_[track] = source;
}

bool DecodedDisk::CopyTrack(const DecodedDisk& from, int32_t fromTrack, int32_t toTrack) {
  if (from.Source(fromTrack).read) SetSource(toTrack, from.Source(fromTrack));
  bool whole = true;
  for (const Record& record : from.records_) {
    if (record.track != fromTrack) continue;
    // Goes on after a refusal, since a smaller record may still fit. `from` must be another disk,
    // as AddSector grows the list walked here.
    whole &= AddSector(toTrack, record.sector, from.data_.Data() + record.data, record.size);
  }
  return whole;
}

void DecodedDisk::WriteD88(Growing<uint8_t>* out) const {
  const size_t start = out->Size();
  out->Resize(start + kHeaderSize);
  (*out)[start + 0x1B] = media;
  // Each track's records together, the tracks in index order; within a
  // track the order they were added in.
  for (int32_t track = 0; track < kTrackCount; ++track) {
    if (trackSectors_[track] == 0) continue;
    PutLE32(out->Data() + start + 0x20 + 4 * track, static_cast<uint32_t>(out->Size() - start));
    for (const Record& record : records_) {
      if (record.track != track) continue;
      const size_t at = out->Size();
      out->Resize(at + 16 + record.size);
      // Taken after Resize, which may move the storage.
      uint8_t* bytes = out->Data() + at;
      bytes[0] = record.sector.c;
      bytes[1] = record.sector.h;
      bytes[2] = record.sector.r;
      bytes[3] = record.sector.n;
      PutLE16(bytes + 4, static_cast<uint32_t>(trackSectors_[track]));
      bytes[6] = record.sector.density;
      bytes[7] = record.sector.deleted;
      bytes[8] = record.sector.status;
      PutLE16(bytes + 14, static_cast<uint32_t>(record.size));
      if (record.size > 0) std::memcpy(bytes + 16, data_.Data() + record.data, record.size);
    }
  }
  // Known only once every track is written. Like the track offsets it counts from `start`, so
  // bytes already in `out` don't shift it.
  PutLE32(out->Data() + start + 0x1C, static_cast<uint32_t>(out->Size() - start));
}

int32_t PlaceByStep(const DecodedDisk& read, int32_t cylinders, DecodedDisk* disk, int32_t* leftOut,
                    int32_t* cut) {
  int32_t half = 0;
  int32_t past = 0;
  const int32_t tracks = 2 * cylinders < kTrackCount ? 2 * cylinders : kTrackCount;
  // Starts at cylinder 1, because a C of 0 on cylinder 0 fits either step. Here track / 4 is half
  // the cylinder: track 10 is cylinder 5 and counts as halved with a C of 2.
  for (int32_t track = 2; track < tracks; ++track) {
    const int32_t c = read.UsualC(track);
    if (c < 0) continue;
    ++past;
    half += c == track / 4 ? 1 : 0;
  }
  const bool doubled = 2 * half > past;
  int32_t mostC = -1;
  for (int32_t track = 0; track < tracks; ++track) {
    const int32_t c = read.UsualC(track);
    if (c < 0) continue;
    const int32_t cylinder = track / 2;
    const bool halved = doubled && c == cylinder / 2;
    // With the step doubled, track 9 (cylinder 4, head 1) with C 2 goes to 2 × 2 + 1 = 5. Track 11
    // with C 2 maps to 5 as well and is left out if track 9 was placed.
    const int32_t index = 2 * (halved ? cylinder / 2 : cylinder) + track % 2;
    if (index >= kTrackCount || disk->HasTrack(index)) {
      ++*leftOut;
      continue;
    }
    if (!disk->CopyTrack(read, track, index)) ++*cut;
    mostC = c > mostC ? c : mostC;
  }
  // A track read with no sector on it (unformatted) is said where the step
  // puts it, unless a track with sectors is there.
  for (int32_t track = 0; track < tracks; ++track) {
    if (read.UsualC(track) >= 0 || !read.Source(track).read) continue;
    const int32_t index = doubled ? 2 * (track / 4) + track % 2 : track;
    // A blank track whose index is taken is dropped without counting in `*leftOut`.
    if (disk->HasTrack(index) || disk->Source(index).read) continue;
    disk->SetSource(index, read.Source(track));
  }
  return mostC;
}

}  // namespace quorlin::formats
