// The checks the fuzzers make on one input, callable from tests too.
#ifndef QUORLIN_FUZZ_FUZZ_CHECKS_H_
#define QUORLIN_FUZZ_FUZZ_CHECKS_H_

#include <string>
#include <utility>
#include <vector>

#include "testing/d88_builder.h"

namespace fuzzcheck {

/// Opens the file `path` with a fresh reader, selects every image index,
/// lists every track of the first images and reads every listed sector
/// singly and as runs of several lengths, ranges and size codes. Returns an
/// empty string, or what broke a promise of the reader's interface.
std::string ExerciseReader(const std::string& path);

/// Runs quorlin in process on `path`, in the current directory, and checks
/// that every output has its full length, holds exactly what the reader
/// finds and zeros for the rest, that the shortfall lines say what is
/// missing, and that the exit status follows from them. Returns an empty
/// string, or the first thing that was wrong.
std::string CheckPlan(const std::string& path);

/// Runs d88info in process on `path` and checks that it reports on
/// standard output only, in printable ASCII, that its dry run counts for
/// every output exactly the bytes quorlin would find, and that its exit
/// status says so. Returns an empty string, or what was wrong.
std::string CheckInfo(const std::string& path);

/// Small valid images of several shapes, by name: the fuzzers' seeds.
std::vector<std::pair<std::string, d88test::Bytes>> SeedInputs();

}  // namespace fuzzcheck

#endif  // QUORLIN_FUZZ_FUZZ_CHECKS_H_
