// Every line quorlin writes of its own, built from report/'s words: the
// usage and help, the lines of a run, of each output and of each file it
// writes. The programs in tool/ say what happened; the words are here.
#ifndef QUORLIN_REPORT_QUORLIN_LINES_H_
#define QUORLIN_REPORT_QUORLIN_LINES_H_

#include <cstdint>

#include "extract/growing.h"
#include "extract/salvage.h"
#include "extract/verdict.h"
#include "platform/files.h"

namespace quorlin {

/// The help (for -h and --help) and the usage line.
const char* QuorlinHelpText();
void SayQuorlinUsage();

/// "quorlin: --merge takes 2 to 16 dumps".
void SayQuorlinMergeCount();

/// "quorlin: several files given; to merge dumps of one disk, add --merge".
void SayQuorlinSeveralFiles();

/// The d88info command of a run on the dumps `paths` (`count` of them, a
/// merge when more than one) and image `image`, without "d88info ", each
/// path quoted for a POSIX shell ('...') where it holds a space or any
/// byte the shell reads, "--" before the paths where one starts with '-':
/// "game.d88", "--image 1 game.d88", "--merge 'read 1.d88' read2.d88".
void AppendD88InfoArguments(const char* const* paths, int32_t count, int32_t image,
                            TextBuffer* text);

/// "quorlin: FILE: d88info ARGS shows what the image holds", for a disk
/// it refused: ARGS from AppendD88InfoArguments.
void SayLookWithD88Info(const char* path, const char* const* paths, int32_t count, int32_t image);

/// The two lines of a file that cannot be opened: the fixed Japanese line
/// (UTF-8 where the environment takes it, its Shift_JIS bytes elsewhere),
/// then "quorlin: cannot open PATH: REASON".
void SayQuorlinCannotOpen(const char* path, quorlin::platform::Error error);

/// "quorlin: cannot write into DIR: REASON".
void SayCannotWriteInto(const char* directory, quorlin::platform::Error error);

/// "quorlin: PATH: WHY", why quorlin writes nothing from `path`.
void SayNothingWritten(const char* path, const RunVerdict& verdict);

/// "quorlin: PATH: image M holds data for D of the 24 outputs (try --image M)".
void SayImageWithMoreData(const char* path, int32_t image, int32_t count);

/// "quorlin: PATH: holds the same sectors as EARLIER; if it is a copy of
/// it, leave it out".
void SayQuorlinSameSectors(const char* path, const char* earlier);

/// The progress line of an output, on standard output: "cutting ... NAME".
void SayCutting(const char* name);

/// "quorlin: NAME: TEXT": a note on an output's sectors, its filler, a
/// merge's label, in the words report/ gives them; "quorlin: TEXT" without
/// a name (a merge's summary, the tracks to read again).
void SayOutputNote(const char* name, const char* text);

/// The same, for a run of a merge's sectors taken from a later dump:
/// "quorlin: NAME: SECTORS taken from PATH".
void SayTakenFrom(const char* name, const char* sectors, const char* path);

/// "quorlin: NAME: cannot read the image: REASON".
void SayOutputUnread(const char* name, quorlin::platform::Error error);

/// The lines of an existing file kept: "quorlin: NAME: no byte of it is in
/// the image; the existing file is kept", "quorlin: NAME: the existing file
/// holds data; it is kept", "quorlin: NAME: cannot read the existing file:
/// REASON; it is kept".
void SayKeptNothingFound(const char* name);
void SayKeptHoldsData(const char* name);

/// "quorlin: NAME: left by an earlier run that was stopped; it is not used,
/// remove it when no quorlin runs here", NAME a temporary output's name.
void SayLeftover(const char* name);
void SayExistingUnread(const char* name, quorlin::platform::Error error);

/// "quorlin: NAME: only X of Y bytes found in the image; the rest is
/// zero-filled".
void SayShortfall(const char* name, int32_t found, int32_t length);

/// Why an existing name is left as it is: "Is the image being read", "Is a
/// directory", "Is a symbolic link", "Not a regular file".
enum class Refusal : uint8_t { kImage, kDirectory, kLink, kOther };
const char* RefusalText(Refusal refusal);

/// "quorlin: cannot write NAME: REASON".
void SayCannotWrite(const char* name, const char* reason);

/// "quorlin: cannot write NAME: not tried, since an unfinished copy of an
/// earlier output is left".
void SayNotTried(const char* name);

/// "quorlin: cannot write NAME: REASON; its unfinished copy COPY could not
/// be removed: REASON2".
void SayCopyLeft(const char* name, quorlin::platform::Error error, const char* copy,
                 quorlin::platform::Error cleanupError);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_QUORLIN_LINES_H_
