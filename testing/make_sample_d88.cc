// Writes the sample D88 image: a complete double-sided 2D disk whose every
// sector holds data that tells which track and sector it came from. With
// --damaged, the same disk with one sector of each kind of damage the
// outputs can meet: track 49 missing, a short sector in MUS00 and a data
// CRC error in DEMO.
#include <cstdio>
#include <cstring>

#include "testing/d88_builder.h"

int main(int argc, char** argv) {
  const bool damaged = argc == 3 && std::strcmp(argv[1], "--damaged") == 0;
  if (argc != 2 && !damaged) {
    std::fputs("usage: make-sample-d88 [--damaged] OUTPUT.d88\n", stderr);
    return 1;
  }
  d88test::ImageBuilder image = d88test::SampleImage();
  if (damaged) {
    auto track14 = d88test::StandardTrack(14);
    track14[9].status = 0xB0;  // R 10
    auto track48 = d88test::StandardTrack(48);
    track48[0].data.resize(255);  // R 1
    image.Name("DAMAGED SAMPLE").Track(14, track14).Track(48, track48).RemoveTrack(49);
  }
  const char* path = argv[argc - 1];
  if (!d88test::WriteFile(path, image.Build())) {
    std::perror(path);
    return 1;
  }
  return 0;
}
