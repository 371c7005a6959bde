// libFuzzer target: d88info, in process, on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzcheck::FuzzInput input;
  fuzzcheck::Require(fuzzcheck::CheckInfo(input.Write(data, size)));
  return 0;
}
