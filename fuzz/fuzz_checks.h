// The checks the fuzzers make on one input, callable from tests too.
#ifndef QUORLIN_FUZZ_FUZZ_CHECKS_H_
#define QUORLIN_FUZZ_FUZZ_CHECKS_H_

#include <cstdint>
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

/// Reads `path` by its name and as bytes in memory, and checks that both
/// find the images the plain walker of testing/ finds, and on the first,
/// second and last of them, in one sweep of every track, the records its
/// walks list and the lookups of R 1 to 17 it finds. Returns an empty
/// string, or the first difference.
std::string CompareWithPlainWalker(const std::string& path);

/// Runs quorlin in process on `path` (with `--image image` unless `image`
/// is -1), in the current directory, and checks that every output has its
/// full length, holds exactly what the reader finds and zeros for the rest,
/// that the filler and shortfall lines say what it holds and lacks, that a
/// file of no image, no byte or only filler, or whose music blocks hold
/// only filler, writes nothing, and that --force writes the last two as it
/// writes an image of data, that the last
/// line points to another image exactly when one holds data for more
/// outputs, and that the exit status follows. Returns an empty string, or
/// the first thing that was wrong.
std::string CheckPlan(const std::string& path, int32_t image = -1);

/// Runs d88info in process on `path` (with `--image image` unless -1) and
/// checks that it reports on standard output only, in printable ASCII, that
/// its dry run counts for every output exactly the bytes quorlin would find,
/// that it comes to quorlin's verdict (what quorlin would write, and the
/// exit statuses) in the plain report and the JSON. Returns an empty
/// string, or what was wrong.
std::string CheckInfo(const std::string& path, int32_t image = -1);

/// Merges image 0 of `path` with copies of it altered at sectors `seed`
/// chooses (a byte changed, the status set), two to four dumps, and checks
/// every slot's label, bytes and count against a reference model of the
/// merge rule. Writes the copies beside `path`. Returns an empty string, or
/// the first slot that was wrong.
std::string CheckMerge(const std::string& path, uint32_t seed);

/// Small valid images of several shapes, by name: the fuzzers' seeds.
std::vector<std::pair<std::string, d88test::Bytes>> SeedInputs();

}  // namespace fuzzcheck

#endif  // QUORLIN_FUZZ_FUZZ_CHECKS_H_
