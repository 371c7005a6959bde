// libFuzzer target: the whole cut plan, in process, on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzcheck::FuzzInput input;
  const std::string& path = input.Write(data, size);
  fuzzcheck::Require(input.InWorkDirectory([&] { return fuzzcheck::CheckPlan(path); }));
  // The same for an image chosen by the input.
  const int32_t image = static_cast<int32_t>(size % 3);
  fuzzcheck::Require(input.InWorkDirectory([&] { return fuzzcheck::CheckPlan(path, image); }));
  // Merged with copies of itself, altered where the input's size says.
  fuzzcheck::Require(fuzzcheck::CheckMerge(path, static_cast<uint32_t>(size)));
  return 0;
}
