// What the image holds for each sector of each of quorlin's outputs, and
// why a sector gives less than a whole slot: the ground for d88info's report
// and its map.
#ifndef QUORLIN_TOOL_SURVEY_H_
#define QUORLIN_TOOL_SURVEY_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "tool/plan.h"

/// Why a sector gave fewer bytes than its slot holds.
enum class SlotProblem {
  kNone,          ///< the slot is filled from the image
  kTrackAbsent,   ///< the track table has no usable entry for the track
  kTrackPastEnd,  ///< the track starts past the end of the file
  kIdNotOnTrack,  ///< the walk along the track never meets the ID
  kShortData,     ///< the sector's data size is below the slot's size
  kCutOff,        ///< the file ends inside the sector's data
  kUnreadable,    ///< the system failed a read
};

/// The dump's own marks on a sector: what went wrong when it was read.
enum SectorFlag : uint8_t {
  kFlagStatus = 1,         ///< status byte other than 0x00
  kFlagDeleted = 2,        ///< deleted-data mark
  kFlagSingleDensity = 4,  ///< single density on a double-density disk
};

/// One slot of an output: the sector it is cut from, and what it got.
struct SlotSurvey {
  int32_t track = 0;
  SectorId id;
  int32_t size = 0;       ///< bytes of the output the slot covers
  int32_t delivered = 0;  ///< bytes of it that came from the image
  SlotProblem problem = SlotProblem::kNone;
  bool found = false;     ///< the walk found the sector's record
  SectorRecordHeader record;  ///< when found
  uint8_t flags = 0;      ///< SectorFlag bits of the record
};

/// Most slots of any output of the plan.
inline constexpr int32_t kMaxSlots = 32;

/// What quorlin would find for one output.
struct OutputSurvey {
  const PlannedCut* cut = nullptr;
  int32_t slotCount = 0;
  SlotSurvey slots[kMaxSlots];
  int32_t found = 0;   ///< exactly the bytes quorlin's shortfall line counts
  bool filler = false; ///< complete, but every byte has one value
  uint8_t fillerByte = 0;
};

/// Surveys `cut` on the current image of `image`, whose sector range must
/// be the plan's, reading it exactly as quorlin does (SalvageRun): each
/// slot's sector on its own.
void SurveyOutput(D88Image& image, const PlannedCut& cut, OutputSurvey* survey);

/// Sets `tracks[t]` (164 entries) for every track index t that a slot of
/// the first `count` surveys reads.
void MarkSurveyedTracks(const OutputSurvey* surveys, int32_t count, bool* tracks);

/// Text for a slot's problem, such as "ID not on the track"; `slot` gives
/// the sizes the text names.
void DescribeProblem(const SlotSurvey& slot, char* text, int32_t size);

/// Text for a record's flags, such as "data CRC error (status 0xB0)".
void DescribeFlags(const SectorRecordHeader& record, uint8_t flags, char* text, int32_t size);

/// The SectorFlag bits of `record` on an image of media type `mediaType`.
uint8_t FlagsOf(const SectorRecordHeader& record, int32_t mediaType);

#endif  // QUORLIN_TOOL_SURVEY_H_
