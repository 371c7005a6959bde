// libFuzzer target: d88info, in process, on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzcheck::FuzzInput input;
  const std::string& path = input.Write(data, size);
  fuzzcheck::Require(fuzzcheck::CheckInfo(path));
  // The same for an image chosen by the input.
  fuzzcheck::Require(fuzzcheck::CheckInfo(path, static_cast<int32_t>(size % 3)));
  return 0;
}
