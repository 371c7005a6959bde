/*
 * Builds each d88info message from a catalogue text and writes it through SayLine. Paths go in
 * through AsPath, so they are escaped when shown, while reasons and option names go in as they
 * are.
 */
#include "report/d88info_lines.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "report/error_line.h"
#include "report/verdict_words.h"

namespace quorlin {

const char* D88InfoHelpText() { return Words(TextId::kD88InfoHelp); }

void SayD88InfoUsage() {
  SayLine(TextId::kD88InfoUsage);
  SayLine(TextId::kD88InfoScanUsage);
  SayLine(TextId::kD88InfoTryHelp);
}

void SayD88InfoMergeCount() { SayLine(TextId::kD88InfoMergeCount); }

void SayD88InfoSeveralFiles() { SayLine(TextId::kD88InfoSeveralFiles); }

void SayD88InfoNotTogether(const char* option, const char* other) {
  SayLine(TextId::kD88InfoNotTogether, {option, other});
}

void SayD88InfoCannotOpen(const char* path, quorlin::platform::Error error) {
  SayLine(TextId::kD88InfoCannotOpen, {AsPath(path), ReasonText(error)});
}

// ENOMEM is the C library's number, which on Windows is not a system error number, hence ErrnoText
// and not ReasonText.
void SayNoRoomFor(const char* path) {
  SayLine(TextId::kD88InfoPathSays, {AsPath(path), ErrnoText(ENOMEM)});
}

void SayD88InfoNothingWritten(const char* path, const RunVerdict& verdict) {
  char says[kVerdictTextSize];
  QuorlinNothingText(verdict, says, sizeof says);
  SayLine(TextId::kD88InfoPathSays, {AsPath(path), says});
}

}  // namespace quorlin
