// Writes the fuzzers' seed inputs into a directory.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_checks.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-fuzz-corpus DIRECTORY\n", stderr);
    return 1;
  }
  for (const auto& [name, bytes] : fuzzcheck::SeedInputs()) {
    const std::string path = std::string(argv[1]) + "/" + name + ".d88";
    // The first failed write ends the run; seeds already written stay in the directory.
    if (!d88test::WriteFile(path, bytes)) {
      // Reads errno, so no other call may come between the failed write and this.
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
