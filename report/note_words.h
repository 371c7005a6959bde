// The words of the report's notes, as every printer (the plain report,
// the map, the JSON and so the page) gives them.
#ifndef QUORLIN_REPORT_NOTE_WORDS_H_
#define QUORLIN_REPORT_NOTE_WORDS_H_

#include <cstdint>

#include "info/disk_report.h"

namespace quorlin {

/// The words of the notes on an image's size field, a track and the file:
/// "" where there is none.
void ImageNoteText(int32_t index, const ImageEntry& image, char* text, int32_t size);
void TrackNoteText(const TrackNote& note, char* text, int32_t size);
void FileNoteText(const DiskReport& report, char* text, int32_t size);

/// The words of `note` on the output of `entry`. Of a merge, a note on
/// sectors decided alike: the label, and for those taken from a later
/// dump, which ("taken from dump 1").
void OutputNoteText(const DiskReport& report, const OutputEntry& entry, const OutputNote& note,
                    char* text, int32_t size);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_NOTE_WORDS_H_
