// libFuzzer target: the SCP decoder on arbitrary bytes, and the
// reader on what it decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/decoded_disk.h"
#include "formats/scp.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorlin::formats::DecodedDisk disk;
  quorlin::formats::DecodeEnd end;
  if (!quorlin::formats::DecodeScp(data, static_cast<int64_t>(size), &disk, &end)) return 0;
  quorlin::Growing<uint8_t> d88;
  disk.WriteD88(&d88);
  // Bounded whatever the file: every track's data within its room, and a
  // record header for each of at most 255 sectors a track.
  constexpr size_t kMost =
      688 + quorlin::formats::kTrackCount * (quorlin::formats::kMostTrackData + 255 * 16);
  if (d88.Size() > kMost) std::abort();
  if (end.offset > static_cast<int64_t>(size)) std::abort();
  static fuzzcheck::FuzzInput input;
  const std::string& path = input.Write(d88.Data(), d88.Size());
  fuzzcheck::Require(fuzzcheck::ExerciseReader(path));
  return 0;
}
