// The quorlin program, callable in process.
#ifndef QUORLIN_TOOL_QUORLIN_H_
#define QUORLIN_TOOL_QUORLIN_H_

#include "extract/exit_status.h"

namespace quorlin {

/// Runs quorlin with the command line `argv[0..argc-1]` (options, then one
/// D88 file, or with --merge 2 to 16 dumps of one disk): cuts every output
/// of the plan from image 0 of it, or the image --image names, into the
/// current directory or the one -C names, and returns the exit status.
/// Reads the options as ParseCommandLine does; prints only its own lines.
int RunQuorlin(int argc, char** argv);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_QUORLIN_H_
