// The quorlin program, callable in process.
#ifndef QUORLIN_TOOL_QUORLIN_H_
#define QUORLIN_TOOL_QUORLIN_H_

namespace quorlin {

/// Exit statuses.
enum QuorlinStatus : int {
  kStatusComplete = 0,    ///< every output written complete
  kStatusUsage = 1,       ///< wrong arguments or an image that cannot be opened
  kStatusIncomplete = 2,  ///< every cut ran, but some output is short or unwritten
};

/// Runs quorlin with the command line `argv[0..argc-1]`: opens the D88 file
/// named by the one argument, cuts every output of the plan from its first
/// image into the current directory and returns the exit status.
int RunQuorlin(int argc, char** argv);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_QUORLIN_H_
