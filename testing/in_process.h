// Runs quorlin inside the calling process.
#ifndef QUORLIN_TESTING_IN_PROCESS_H_
#define QUORLIN_TESTING_IN_PROCESS_H_

#include <string>
#include <vector>

#include "testing/run_program.h"

namespace d88test {

/// Calls `entry(2, {"program", argument})` in this process, in the current
/// directory, with standard output and standard error captured.
ProgramResult RunInProcess(int (*entry)(int, char**), const std::string& argument);

/// Calls `entry` with "program" and then `arguments` as its command line.
ProgramResult RunInProcess(int (*entry)(int, char**), const std::vector<std::string>& arguments);

/// Runs quorlin on `image` in the current directory, in this process.
ProgramResult RunQuorlinInProcess(const std::string& image);

}  // namespace d88test

#endif  // QUORLIN_TESTING_IN_PROCESS_H_
