// Runs quorlin inside the calling process.
#ifndef QUORLIN_TESTS_IN_PROCESS_H_
#define QUORLIN_TESTS_IN_PROCESS_H_

#include <string>

#include "tests/run_program.h"

namespace d88test {

/// Runs quorlin on `image` in the current directory, in this process, with
/// its standard output and standard error captured.
ProgramResult RunQuorlinInProcess(const std::string& image);

}  // namespace d88test

#endif  // QUORLIN_TESTS_IN_PROCESS_H_
