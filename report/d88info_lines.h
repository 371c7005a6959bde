// Every line d88info writes of its own on standard error, and its usage
// and help, built from report/'s words.
#ifndef QUORLIN_REPORT_D88INFO_LINES_H_
#define QUORLIN_REPORT_D88INFO_LINES_H_

#include "extract/verdict.h"
#include "platform/files.h"

namespace quorlin {

/// The help (for -h and --help) and the usage line.
const char* D88InfoHelpText();
void SayD88InfoUsage();

/// "d88info: --merge takes 2 to 16 dumps".
void SayD88InfoMergeCount();

/// "d88info: several files given; to merge dumps of one disk, add
/// --merge, or to scan them, --scan".
void SayD88InfoSeveralFiles();

/// "d88info: OPTION does not go with OTHER", by the options' names.
void SayD88InfoNotTogether(const char* option, const char* other);

/// "d88info: cannot open PATH as a D88 file: REASON".
void SayD88InfoCannotOpen(const char* path, quorlin::platform::Error error);

/// "d88info: PATH: REASON" for memory a merge's dump could not have.
void SayNoRoomFor(const char* path);

/// "d88info: PATH: SAYS", quorlin's words for a dump it would write nothing
/// from.
void SayD88InfoNothingWritten(const char* path, const RunVerdict& verdict);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_D88INFO_LINES_H_
