// Runs a program as a child process and captures what it did.
#ifndef QUORLIN_TESTS_RUN_PROGRAM_H_
#define QUORLIN_TESTS_RUN_PROGRAM_H_

#include <map>
#include <string>
#include <vector>

#include "tests/d88_builder.h"

namespace d88test {

/// What a finished child process left behind.
struct ProgramResult {
  int status = -1;  ///< exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

/// How the child is set up.
struct RunOptions {
  enum class Output { kCaptured, kFull, kClosed };
  Output standardOutput = Output::kCaptured;  ///< kFull: /dev/full
  /// Run as user and group 65534 when started as root, so that file
  /// permissions apply.
  bool unprivileged = false;
};

/// Runs `program` with `args` (argv[1..]) in the directory `cwd`, with
/// standard input from /dev/null, and waits for it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const RunOptions& options = {});

/// The regular files, directories and links directly inside `dir`, by name.
/// Directories map to "<dir>", links to "<link>", files to their contents.
std::map<std::string, Bytes> DirectoryContents(const std::string& dir);

/// The whole contents of `path`, or an empty vector when it cannot be read.
Bytes ReadFile(const std::string& path);

}  // namespace d88test

#endif  // QUORLIN_TESTS_RUN_PROGRAM_H_
