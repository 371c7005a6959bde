// Writes the sample D88 image: a complete double-sided 2D disk whose every
// sector holds data that tells which track and sector it came from. With
// --damaged, the same disk with one sector of each kind of damage the
// outputs can meet: track 49 missing, a short sector in MUS00 and a data
// CRC error in DEMO. With --copy K (0 to 15), dump K of a failing disk:
// one track quorlin reads missing and one sector of DEMO flagged with a
// byte wrong, each copy its own. With --another-disk, a disk of some other
// program: its boot sectors (track 0) hold data, the rest is formatted
// (0xE5). With --blank, a disk formatted and never written: every track
// 0xE5. With --read K (1 to 3), read K of a failing disk as the docs show
// it: sector 4 of DEMO flagged in every read, with a byte wrong in each,
// and track 49 missing in the first.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"

int main(int argc, char** argv) {
  const bool damaged = argc == 3 && std::strcmp(argv[1], "--damaged") == 0;
  const bool copy = argc == 4 && std::strcmp(argv[1], "--copy") == 0;
  const bool another = argc == 3 && std::strcmp(argv[1], "--another-disk") == 0;
  const bool blank = argc == 3 && std::strcmp(argv[1], "--blank") == 0;
  const bool read = argc == 4 && std::strcmp(argv[1], "--read") == 0;
  if (argc != 2 && !damaged && !copy && !another && !blank && !read) {
    std::fputs(
        "usage: make-sample-d88 [--damaged | --copy K | --another-disk | --blank | --read K] "
        "OUTPUT.d88\n",
        stderr);
    return 1;
  }
  d88test::ImageBuilder image = d88test::SampleImage();
  if (copy) {
    const int k = std::atoi(argv[2]) & 15;
    auto track14 = d88test::StandardTrack(14);
    track14[static_cast<size_t>(k)].status = 0xB0;
    track14[static_cast<size_t>(k)].data[static_cast<size_t>(k * 7)] ^= 0xFF;
    constexpr size_t kTracks = sizeof d88test::kPlanTracks / sizeof d88test::kPlanTracks[0];
    const int missing = d88test::kPlanTracks[static_cast<size_t>(k) % kTracks];
    image.Track(14, track14);
    if (missing != 14) image.RemoveTrack(missing);
  }
  if (read) {
    const int k = std::atoi(argv[2]);
    auto track14 = d88test::StandardTrack(14);
    track14[3].status = 0xB0;  // R 4
    track14[3].data[static_cast<size_t>(k * 7) % track14[3].data.size()] ^= 0xFF;
    image.Track(14, track14);
    if (k == 1) image.RemoveTrack(49);
  }
  if (damaged) {
    auto track14 = d88test::StandardTrack(14);
    track14[9].status = 0xB0;  // R 10
    auto track48 = d88test::StandardTrack(48);
    track48[0].data.resize(255);  // R 1
    image.Name("DAMAGED SAMPLE").Track(14, track14).Track(48, track48).RemoveTrack(49);
  }
  if (another || blank) {
    image.Name(another ? "OTHER DISK" : "BLANK DISK");
    for (int track = another ? 1 : 0; track < 80; ++track) {
      image.Track(track, d88test::FillerTrack(track, 0xE5));
    }
  }
  const char* path = argv[argc - 1];
  if (!d88test::WriteFile(path, image.Build())) {
    std::perror(path);
    return 1;
  }
  return 0;
}
