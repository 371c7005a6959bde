// The d88info program, callable in process.
#ifndef QUORLIN_TOOL_D88INFO_H_
#define QUORLIN_TOOL_D88INFO_H_

#include "extract/exit_status.h"

namespace quorlin {

/// Runs d88info with the command line `argv[0..argc-1]` (options, then one
/// D88 file, or with --merge 2 to 16 dumps of one disk): describes on
/// standard output the images of the file, what quorlin would find for
/// each of its outputs from image 0 or the one --image names, and that
/// image's tracks, as text, a map (--map) or JSON (--json). Writes no file.
/// Returns the exit status.
int RunD88Info(int argc, char** argv);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_D88INFO_H_
