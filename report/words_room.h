// Room for words in a fixed buffer, sized at build time from the
// catalogue: no text of one line, in any language, with its numbers, is
// ever cut by one. Texts that carry a path are built in growing buffers
// instead (TextBuffer), since a path has no length to size them by.
#ifndef QUORLIN_REPORT_WORDS_ROOM_H_
#define QUORLIN_REPORT_WORDS_ROOM_H_

#include <cstddef>

namespace quorlin {

/// Bytes of the longest text of one line in the catalogue, in any
/// language, as the build found it (catalogue.cc checks it).
inline constexpr size_t kLongestLineText =
#include "texts_room.inc"
    ;

/// Most argument marks a text of one line has, and most bytes a number or
/// a byte puts in for one.
inline constexpr size_t kMostMarks = 12;
inline constexpr size_t kLongestNumber = 20;

/// Room for the words of up to four texts of one line put one into
/// another (a reason inside the words of a note inside a line), each with
/// its numbers at their longest, and the terminator: every fixed buffer of
/// words has it.
inline constexpr size_t kWordsRoom = 4 * (kLongestLineText + kMostMarks * kLongestNumber) + 1;

}  // namespace quorlin

#endif  // QUORLIN_REPORT_WORDS_ROOM_H_
