// Writes the worst files for quorlin and d88info (see worst_file.h) of
// about 64 MiB, or the size given in MiB, for bench/worst_file.py:
//   make-worst-d88 [--shape endless|entries|listing|images] FILE [MIB]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/worst_file.h"
#include "testing/many_images.h"

int main(int argc, char** argv) {
  const char* shape = "endless";
  if (argc >= 3 && std::strcmp(argv[1], "--shape") == 0) {
    shape = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr,
                 "usage: make-worst-d88 [--shape endless|entries|listing|images] FILE [MIB]\n");
    return 1;
  }
  const long mebibytes = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 64;
  if (mebibytes < 1 || mebibytes > 2047) return 1;
  const size_t size = static_cast<size_t>(mebibytes) << 20;
  d88test::Bytes file;
  if (std::strcmp(shape, "endless") == 0) {
    file = bench::EndlessTrack(size, true);
  } else if (std::strcmp(shape, "entries") == 0) {
    file = bench::ManyEntries(size);
  } else if (std::strcmp(shape, "listing") == 0) {
    file = bench::ListingShape(size);
  } else if (std::strcmp(shape, "images") == 0) {
    file = d88test::ImagesToTheEnd(size);
  } else {
    std::fprintf(stderr, "make-worst-d88: unknown shape %s\n", shape);
    return 1;
  }
  return d88test::WriteFile(argv[1], file) ? 0 : 1;
}
