// libFuzzer target: the reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_input.h"

// Puts the input behind a path, then requires two checks to pass on it, so the write must come
// first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so it is constructed on the first call and reused by later ones.
  static fuzzcheck::FuzzInput input;
  const std::string& path = input.Write(data, size);
  fuzzcheck::Require(fuzzcheck::ExerciseReader(path));
  fuzzcheck::Require(fuzzcheck::CompareWithPlainWalker(path));
  return 0;
}
