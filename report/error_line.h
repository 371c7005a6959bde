// Lines for standard error, in the order of the log.
#ifndef QUORLIN_REPORT_ERROR_LINE_H_
#define QUORLIN_REPORT_ERROR_LINE_H_

#include <cstddef>
#include <cstdint>

#include "extract/growing.h"
#include "report/catalogue.h"

namespace quorlin {

/// One line for standard error, built from pieces and written at once by
/// `Write`, after standard output has been flushed: a log that holds both
/// streams then shows every line where it happened.
class ErrorLine {
 public:
  ErrorLine() = default;
  ErrorLine(const ErrorLine&) = delete;
  ErrorLine& operator=(const ErrorLine&) = delete;

  /// Appends `text` as it is.
  ErrorLine& Text(const char* text);

  /// Appends a path or a word that came from outside, as Shown::kTerminal
  /// says: the C0 and C1 controls and DEL escaped, so that no name can drive
  /// the terminal; valid UTF-8 and other bytes from 0xA0 up kept.
  ErrorLine& Path(const char* path);

  /// Appends the text of `id` with `args` put in, each path among them as
  /// Path appends it.
  ErrorLine& Say(TextId id, TextArgs args = {});

  /// Appends `number` in decimal.
  ErrorLine& Number(int32_t number);

  /// Ends the line with a newline and writes it.
  void Write();

 private:
  void Append(const char* bytes, size_t length);

  // The whole line, however long: it goes out in one write, so that no
  // character is converted in two pieces.
  TextBuffer line_;
};

/// The system's reason for `error` in the language in use: the C
/// library's translation for Japanese where installed, else its English.
const char* ReasonText(int32_t error);

/// The C library's reason for the error number `errnum` (errno's kind), in
/// the language in use as ReasonText gives it.
const char* ErrnoText(int errnum);

/// Writes the one line of the text of `id` with `args` put in.
void SayLine(TextId id, TextArgs args = {});

/// Flushes standard output. Returns false when this or any earlier flush
/// failed; `StandardOutputError` then gives the first failure's error.
bool FlushStandardOutput();

/// The error number of the first failed flush of standard output, 0 when
/// none failed.
int StandardOutputError();

/// Forgets earlier failures: for a program that starts again in one process.
void ResetStandardOutputError();

}  // namespace quorlin

#endif  // QUORLIN_REPORT_ERROR_LINE_H_
