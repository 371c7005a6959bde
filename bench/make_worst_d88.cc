// Writes the worst file for quorlin and d88info (see worst_file.h) of
// about 64 MiB, or the size given in MiB, for bench/worst_file.py.
#include <cstdio>
#include <cstdlib>

#include "bench/worst_file.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make-worst-d88 FILE [MIB]\n");
    return 1;
  }
  const long mebibytes = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 64;
  if (mebibytes < 1 || mebibytes > 2047) return 1;
  return d88test::WriteFile(argv[1],
                            bench::EndlessTrack(static_cast<size_t>(mebibytes) << 20, true))
             ? 0
             : 1;
}
