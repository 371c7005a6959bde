// Writes the sample D88 image: a complete double-sided 2D disk whose every
// sector holds data that tells which track and sector it came from.
#include <cstdio>

#include "testing/d88_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-sample-d88 OUTPUT.d88\n", stderr);
    return 1;
  }
  if (!d88test::WriteFile(argv[1], d88test::SampleImage().Build())) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
