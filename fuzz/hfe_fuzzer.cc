// libFuzzer target: the HFE decoder on arbitrary bytes, and the reader on
// what it decodes.
#include <cstddef>
#include <cstdint>

#include "formats/hfe.h"
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::FuzzDecoder(quorlin::formats::DecodeHfe, data, size);
}
