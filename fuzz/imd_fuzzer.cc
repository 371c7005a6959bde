// libFuzzer target: the ImageDisk decoder on arbitrary bytes, and the reader on
// what it decodes.
#include <cstddef>
#include <cstdint>

#include "formats/imd.h"
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzcheck::FuzzDecoder(quorlin::formats::DecodeImd, data, size);
}
