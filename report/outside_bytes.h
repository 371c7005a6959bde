// How bytes that come from outside (paths, option words and values, disk
// names) are shown in every line and quoted field of both programs, so
// that no name can drive the terminal.
#ifndef QUORLIN_REPORT_OUTSIDE_BYTES_H_
#define QUORLIN_REPORT_OUTSIDE_BYTES_H_

#include <cstddef>

namespace quorlin {

/// Which bytes are kept as they are.
enum class Shown : unsigned char {
  /// Paths and words typed by the user: printable ASCII and valid UTF-8
  /// are kept, and other bytes from 0xA0 up (such as Shift_JIS); the C0
  /// controls, DEL and the C1 controls are escaped: a byte 0x80-0x9F that is
  /// no part of valid UTF-8 as \xHH, and U+0080-U+009F as \xC2\xHH.
  kTerminal,
  /// As kTerminal, but only valid UTF-8 is kept: for a JSON string.
  kUtf8,
  /// Printable ASCII only: every other byte as \xHH (disk names).
  kAscii,
};

/// Longest form of one unit: a UTF-8 sequence of 4 bytes, or \xC2\xHH.
inline constexpr size_t kLongestShownUnit = 8;

/// The form of the unit that starts at `text` (`left` > 0 bytes there):
/// writes it to `form` (at least kLongestShownUnit bytes, not terminated),
/// sets `*formLength` and returns how many bytes of `text` it stands for.
/// With `quoted`, `"` and `\` are written after a backslash.
size_t ShowUnit(const unsigned char* text, size_t left, Shown rules, bool quoted, char* form,
                size_t* formLength);

/// Hands the form of every unit of the terminated `text`, in order, to
/// `put(context, form, length)`, as ShowUnit gives it; a run of units shown
/// as they are (printable ASCII) is handed over in one call.
void ShowEachUnit(const char* text, Shown rules, bool quoted,
                  void (*put)(void* context, const char* form, size_t length), void* context);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_OUTSIDE_BYTES_H_
