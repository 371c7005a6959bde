// The fixed cuts: which runs of sectors quorlin writes, under which names.
#ifndef QUORLIN_EXTRACT_PLAN_H_
#define QUORLIN_EXTRACT_PLAN_H_

#include <cstddef>
#include <cstdint>

#include "d88/d88_image.h"

namespace quorlin {

/// One output file and the run of sectors it is cut from. The run starts at
/// sector (c, h, firstR, n) on track index `track` and is `length` bytes
/// long; the output is `length` bytes of the transfer buffer from `skip`.
struct PlannedCut {
  char name[6];
  int32_t track;
  int32_t c;
  int32_t h;
  int32_t firstR;
  int32_t n;
  int32_t skip;
  int32_t length;
};

/// Where a music block lies: a track index and the R of its first sector.
struct MusicSlot {
  int32_t track;
  int32_t firstR;
};

/// The music blocks MUS00 to MUS19, 3 sectors each, five to a track.
// clang-format off
inline constexpr MusicSlot MusicSlots[20] = {
    {48, 1}, {48, 4}, {48, 7}, {48, 10}, {48, 13},
    {49, 1}, {49, 4}, {49, 7}, {49, 10}, {49, 13},
    {50, 1}, {50, 4}, {50, 7}, {50, 10}, {50, 13},
    {51, 1}, {51, 4}, {51, 7}, {51, 10}, {51, 13},
};
// clang-format on

namespace plan_detail {

constexpr int32_t kSectorSize = quorlin::D88Image::SectorLength(1);  // every cut reads N = 1

// A cut of `length` bytes from track index `track` of a double-sided disk,
// at the C and H the format gives that index.
template <size_t kNameSize>
constexpr PlannedCut Cut(const char (&name)[kNameSize], int32_t track, int32_t firstR,
                         int32_t length) {
  static_assert(kNameSize <= sizeof(PlannedCut::name), "output name too long");
  PlannedCut cut{{},
                 track,
                 quorlin::D88Image::TrackCylinder(track),
                 quorlin::D88Image::TrackHead(track),
                 firstR,
                 1,
                 0,
                 length};
  for (size_t i = 0; i < kNameSize; ++i) cut.name[i] = name[i];
  return cut;
}

// Music block MUS<number>: three sectors from row `number` of MusicSlots.
constexpr PlannedCut MusicCut(int32_t number) {
  const char name[] = {
      'M', 'U', 'S', static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10),
      '\0'};
  return Cut(name, MusicSlots[number].track, MusicSlots[number].firstR, 3 * kSectorSize);
}

}  // namespace plan_detail

/// The 24 cuts, in the order quorlin runs them. Every run moves to R 1 of
/// the next track index after R 16.
// clang-format off
inline constexpr PlannedCut ExtractionPlan[24] = {
    //               name     track  first R  bytes
    plan_detail::Cut("DEMO",  14,    1,       8192),  // tracks 14 and 15
    plan_detail::Cut("VOICE", 0,     7,       1280),
    plan_detail::MusicCut(0),  plan_detail::MusicCut(1),  plan_detail::MusicCut(2),
    plan_detail::MusicCut(3),  plan_detail::MusicCut(4),  plan_detail::MusicCut(5),
    plan_detail::MusicCut(6),  plan_detail::MusicCut(7),  plan_detail::MusicCut(8),
    plan_detail::MusicCut(9),  plan_detail::MusicCut(10), plan_detail::MusicCut(11),
    plan_detail::MusicCut(12), plan_detail::MusicCut(13), plan_detail::MusicCut(14),
    plan_detail::MusicCut(15), plan_detail::MusicCut(16), plan_detail::MusicCut(17),
    plan_detail::MusicCut(18), plan_detail::MusicCut(19),
    plan_detail::Cut("MUS20", 3,     5,       2304),
    plan_detail::Cut("MUS21", 52,    1,       2816),
};
// clang-format on

/// The tracks of the music blocks MUS00 to MUS19 and MUS21: when none of
/// the outputs there holds data, the image is not the disk the plan is for.
inline constexpr int32_t kMusicFirstTrack = 48;
inline constexpr int32_t kMusicLastTrack = 52;

/// Whether `cut` is one of the music blocks on those tracks.
constexpr bool OnMusicTracks(const PlannedCut& cut) {
  return cut.track >= kMusicFirstTrack && cut.track <= kMusicLastTrack;
}

/// The longest output of the plan, in bytes, and the most sectors one
/// output is cut from.
inline constexpr int32_t kPlanLongestOutput = [] {
  int32_t longest = 0;
  for (const PlannedCut& cut : ExtractionPlan)
    longest = cut.length > longest ? cut.length : longest;
  return longest;
}();
inline constexpr int32_t kPlanMostSectorsOfAnOutput = [] {
  int32_t most = 0;
  for (const PlannedCut& cut : ExtractionPlan) {
    const int32_t sector = quorlin::D88Image::SectorLength(cut.n);
    const int32_t sectors = (cut.length + sector - 1) / sector;
    most = sectors > most ? sectors : most;
  }
  return most;
}();

/// The image of the D88 file the plan is cut from.
inline constexpr int32_t kPlanImage = 0;

/// The first and last R of every track, for runs that cross tracks.
inline constexpr int32_t kPlanFirstSector = 1;
inline constexpr int32_t kPlanLastSector = 16;

/// Whether a cut of the plan reads a sector of track index `track`: the
/// one place that says which tracks those are.
constexpr bool PlanReadsTrack(int32_t track) {
  constexpr int32_t kPerTrack = kPlanLastSector - kPlanFirstSector + 1;
  for (const PlannedCut& cut : ExtractionPlan) {
    const int32_t sector = quorlin::D88Image::SectorLength(cut.n);
    const int32_t sectors = (cut.length + sector - 1) / sector;
    const int32_t last = cut.track + (cut.firstR - kPlanFirstSector + sectors - 1) / kPerTrack;
    if (track >= cut.track && track <= last) return true;
  }
  return false;
}

/// PlanReadsTrack for every track index, worked out once when compiled.
struct PlanTracks {
  bool read[quorlin::D88Image::kTrackCount] = {};
};
constexpr PlanTracks TracksThePlanReads() {
  PlanTracks tracks;
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    tracks.read[track] = PlanReadsTrack(track);
  }
  return tracks;
}
inline constexpr PlanTracks kPlanReadsTrack = TracksThePlanReads();

/// Whether every sector a cut of the plan reads lies on a track index of
/// the format (0..163).
constexpr bool PlanStaysOnTheTracks() {
  constexpr int32_t kPerTrack = kPlanLastSector - kPlanFirstSector + 1;
  for (const PlannedCut& cut : ExtractionPlan) {
    const int32_t sector = quorlin::D88Image::SectorLength(cut.n);
    const int32_t sectors = sector > 0 ? (cut.length + sector - 1) / sector : 0;
    const int32_t last = cut.track + (cut.firstR - kPlanFirstSector + sectors - 1) / kPerTrack;
    if (cut.track < 0 || last >= quorlin::D88Image::kTrackCount) return false;
  }
  return true;
}
static_assert(PlanStaysOnTheTracks(), "a cut of the plan runs off the tracks");

/// The tracks the plan reads, one walk of a salvage each.
inline constexpr int32_t kPlanTrackCount = [] {
  int32_t count = 0;
  for (bool read : kPlanReadsTrack.read) count += read ? 1 : 0;
  return count;
}();

/// Whether no two cuts of the plan read one sector (the same track and R;
/// every cut reads N = 1 from R 1 to 16 of a track), so that a slot stands
/// for a sector of its own.
constexpr bool PlanReadsEachSectorOnce() {
  bool read[quorlin::D88Image::kTrackCount][kPlanLastSector + 1] = {};
  for (const PlannedCut& cut : ExtractionPlan) {
    const int32_t sector = quorlin::D88Image::SectorLength(cut.n);
    int32_t track = cut.track;
    int32_t r = cut.firstR;
    for (int32_t at = 0; at < cut.length; at += sector) {
      if (read[track][r]) return false;
      read[track][r] = true;
      if (r == kPlanLastSector) {
        ++track;
        r = kPlanFirstSector;
      } else {
        ++r;
      }
    }
  }
  return true;
}

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_PLAN_H_
