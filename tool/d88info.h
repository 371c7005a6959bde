// The d88info program, callable in process.
#ifndef QUORLIN_TOOL_D88INFO_H_
#define QUORLIN_TOOL_D88INFO_H_

namespace quorlin {

/// Exit statuses.
enum D88InfoStatus : int {
  kInfoComplete = 0,  ///< quorlin would write every output complete
  /// Wrong arguments, a file that cannot be opened, a read the system
  /// failed, a file quorlin would write nothing from, or a report that
  /// cannot be written.
  kInfoFailure = 1,
  kInfoIncomplete = 2,  ///< some output would be short, or a merge is not whole
};

/// Runs d88info with the command line `argv[0..argc-1]` (options, then one
/// D88 file, or with --merge 2 to 16 dumps of one disk): describes on
/// standard output the images of the file, what quorlin would find for
/// each of its outputs from image 0 or the one --image names, and that
/// image's tracks, as text, a map (--map) or JSON (--json). Writes no file.
/// Returns the exit status.
int RunD88Info(int argc, char** argv);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_D88INFO_H_
