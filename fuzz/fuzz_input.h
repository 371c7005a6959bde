// Hands a fuzzer's input to the programs as a file.
#ifndef QUORLIN_FUZZ_FUZZ_INPUT_H_
#define QUORLIN_FUZZ_FUZZ_INPUT_H_

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/d88_builder.h"
#include "testing/temp_dir.h"

namespace fuzzcheck {

/// The file each input is written to, and a directory of the fuzzer's own
/// to work in.
class FuzzInput {
 public:
  FuzzInput()
      : inputs_(d88test::TempDir::Where::kMemory), work_(d88test::TempDir::Where::kMemory) {}

  /// Returns `check()` run with the work directory current; the fuzzer's own
  /// current directory, where it keeps corpus and crash files, is restored.
  template <typename Check>
  std::string InWorkDirectory(Check check) {
    char previous[4096];
    if (getcwd(previous, sizeof previous) == nullptr || chdir(work_.path().c_str()) != 0) {
      std::abort();
    }
    std::string broken = check();
    if (chdir(previous) != 0) std::abort();
    return broken;
  }

  /// Writes `data` to the input file and returns its path.
  const std::string& Write(const uint8_t* data, size_t size) {
    if (!d88test::WriteFile(path_, d88test::Bytes(data, data + size))) std::abort();
    return path_;
  }

 private:
  d88test::TempDir inputs_;
  d88test::TempDir work_;
  std::string path_ = inputs_.File("input.d88");
};

/// Reports a broken check and stops, so the fuzzer keeps the input.
inline void Require(const std::string& broken) {
  if (broken.empty()) return;
  std::fprintf(stderr, "check failed: %s\n", broken.c_str());
  std::abort();
}

}  // namespace fuzzcheck

#endif  // QUORLIN_FUZZ_FUZZ_INPUT_H_
