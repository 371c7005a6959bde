// The d88info program, callable in process.
#ifndef QUORLIN_TOOL_D88INFO_H_
#define QUORLIN_TOOL_D88INFO_H_

namespace quorlin {

/// Exit statuses.
enum D88InfoStatus : int {
  kInfoComplete = 0,    ///< quorlin would write every output complete
  kInfoFailure = 1,     ///< wrong arguments, unreadable file, or unwritable report
  kInfoIncomplete = 2,  ///< some output would be short
};

/// Runs d88info with the command line `argv[0..argc-1]`: describes the
/// images of the D88 file named by the one argument, the tracks of the first
/// image, and what quorlin would find for each of its outputs, on standard
/// output. Writes no file. Returns the exit status.
int RunD88Info(int argc, char** argv);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_D88INFO_H_
