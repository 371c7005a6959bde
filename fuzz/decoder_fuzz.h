// What every fuzzer of a dump format checks: the decoder ends on any
// bytes, keeps no more than a track's room of each track, says an end
// inside the file, and the reader goes through what it decoded.
#ifndef QUORLIN_FUZZ_DECODER_FUZZ_H_
#define QUORLIN_FUZZ_DECODER_FUZZ_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/decoded_disk.h"
#include "formats/imd.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_input.h"

namespace fuzzcheck {

using Decoder = bool (*)(const uint8_t* bytes, int64_t size, quorlin::formats::DecodedDisk* disk,
                         quorlin::formats::DecodeEnd* end);

inline int FuzzDecoder(Decoder decode, const uint8_t* data, size_t size) {
  quorlin::formats::DecodedDisk disk;
  quorlin::formats::DecodeEnd end;
  if (!decode(data, static_cast<int64_t>(size), &disk, &end)) return 0;
  quorlin::Growing<uint8_t> d88;
  disk.WriteD88(&d88);
  // Every track's data within its room, and a record header for each of at
  // most 255 sectors a track.
  constexpr size_t kMost =
      688 + quorlin::formats::kTrackCount * (quorlin::formats::kMostTrackData + 255 * 16);
  if (d88.Size() > kMost) std::abort();
  if (end.offset > static_cast<int64_t>(size)) std::abort();
  static FuzzInput input;
  const std::string& path = input.Write(d88.Data(), d88.Size());
  Require(ExerciseReader(path));
  return 0;
}

}  // namespace fuzzcheck

#endif  // QUORLIN_FUZZ_DECODER_FUZZ_H_
