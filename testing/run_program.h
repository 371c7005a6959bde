// Runs a program as a child process and captures what it did.
#ifndef QUORLIN_TESTING_RUN_PROGRAM_H_
#define QUORLIN_TESTING_RUN_PROGRAM_H_

#include <map>
#include <string>
#include <vector>

#include "testing/d88_builder.h"

namespace d88test {

/// What a finished child process left behind.
struct ProgramResult {
  int status = -1;        ///< exit status, or -1 when it did not exit normally
  int signal = 0;         ///< the signal that ended it, or 0
  bool timedOut = false;  ///< killed after RunOptions::timeoutSeconds
  std::string out;        ///< standard output, or both streams when merged
  std::string err;
};

/// How the child is set up.
struct RunOptions {
  enum class Output { kCaptured, kFull, kClosed, kBrokenPipe };
  /// kFull: /dev/full; kBrokenPipe: a pipe whose reading end is closed.
  Output standardOutput = Output::kCaptured;
  /// The child starts with SIGPIPE ignored, as from a parent that ignores
  /// it; otherwise with its default action, as a shell starts a program.
  bool brokenPipeIgnored = false;
  /// Run as user and group 65534 when started as root, so that file
  /// permissions apply.
  bool unprivileged = false;
  /// Standard error goes where standard output goes, into `out`.
  bool mergeStreams = false;
  /// When set, standard input is a pipe that holds these bytes (at most
  /// 64 KiB, what a pipe takes without a reader) and then ends.
  const Bytes* pipedInput = nullptr;
  /// The file size limit of the child in bytes (ulimit -f), or -1 for none.
  long fileSizeLimit = -1;
  /// The child's stack size limit in bytes (ulimit -s, which threads take
  /// too) and most open descriptors (ulimit -n), or -1 for the parent's.
  long stackLimit = -1;
  long openFilesLimit = -1;
  /// Variables set in the child's environment, as NAME=VALUE; a native
  /// program runs with LC_ALL=C unless these say otherwise.
  std::vector<std::string> environment;
  /// A child still running after this long is killed: a test of a hang
  /// fails instead of hanging.
  int timeoutSeconds = 60;
};

/// How the programs under test run: directly, or through a launcher such as
/// wine64 for the Windows programs.
struct Target {
  std::string launcher;  ///< empty to run the program itself
  bool windows = false;  ///< the programs are the Windows ones
};

/// Sets the target every later RunProgram runs; returns true.
bool SetTarget(const Target& target);
const Target& CurrentTarget();

/// Skips the test when the programs under test are the Windows ones, where
/// what it needs does not hold; `reason` says why.
#define QUORLIN_SKIP_ON_WINDOWS(reason)             \
  if (d88test::CurrentTarget().windows) {           \
    GTEST_SKIP() << "not on Windows: " << (reason); \
  }

/// The text a message gives for a failure the system reports: `posix` on a
/// POSIX system. The Windows texts differ, so there a marker stands for any
/// reason, which MessagesMatch accepts.
std::string SystemReason(const char* posix);

/// Whether `actual` holds the lines of `expected`, where a SystemReason
/// marker in a line of `expected` matches any text that is not empty.
bool MessagesMatch(const std::string& actual, const std::string& expected);

/// Runs `program` with `args` (argv[1..]) in the directory `cwd`, with
/// standard input from /dev/null unless piped, and waits for it; through the
/// target's launcher when it has one.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const RunOptions& options = {});

/// Runs `program` with `args` in `cwd` with a terminal (util-linux's
/// script(1)) as standard output and standard error, in the environment
/// `environment` (NAME=VALUE words, LC_ALL among them), and returns what the
/// terminal was given, its line ends as "\n". Sets `*available` to false,
/// and returns "", when there is no script(1).
std::string RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const std::vector<std::string>& environment,
                          bool* available);

/// Everything directly inside `dir`, by name: directories map to "<dir>",
/// links to "<link>", regular files to their contents, the rest to
/// "<other>".
std::map<std::string, Bytes> DirectoryContents(const std::string& dir);

/// The whole contents of `path`, or an empty vector when it cannot be read.
Bytes ReadFile(const std::string& path);

}  // namespace d88test

#endif  // QUORLIN_TESTING_RUN_PROGRAM_H_
