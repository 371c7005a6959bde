// The quorlin program, callable in process.
#ifndef QUORLIN_TOOL_QUORLIN_H_
#define QUORLIN_TOOL_QUORLIN_H_

namespace quorlin {

/// Exit statuses.
enum QuorlinStatus : int {
  kStatusComplete = 0,  ///< every output written complete
  /// Nothing written: wrong arguments, a file that cannot be opened, no
  /// image (or not the one asked for), no byte found, no data (without
  /// --force), an image header that cannot be read, a directory that cannot
  /// be written into.
  kStatusUsage = 1,
  /// Every output attempted, but some is short, unread, unwritten or kept,
  /// another read failed, or standard output could not be written.
  kStatusIncomplete = 2,
};

/// Runs quorlin with the command line `argv[0..argc-1]` (options, then one
/// D88 file, or with --merge 2 to 16 dumps of one disk): cuts every output
/// of the plan from image 0 of it, or the image --image names, into the
/// current directory or the one -C names, and returns the exit status.
/// Reads the options as ParseCommandLine does; prints only its own lines.
int RunQuorlin(int argc, char** argv);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_QUORLIN_H_
