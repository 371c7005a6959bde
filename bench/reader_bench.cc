// Micro-benchmarks of the reader.
#include <benchmark/benchmark.h>

#include <string>

#include "d88/d88_image.h"
#include "tests/d88_builder.h"
#include "tests/temp_dir.h"

namespace {

using d88test::Bytes;
using d88test::SectorRecord;

// A file made to keep the track walk going as long as possible: track 0
// holds records with no data whose sector counts never end the walk (the
// first says 2, every later one 1), up to the end of the file.
Bytes EndlessTrack(size_t fileSize) {
  std::vector<SectorRecord> records;
  const size_t recordCount = (fileSize - 0x2B0) / 16;
  records.reserve(recordCount);
  records.push_back({0, 0, 1, 1, 2, {}});
  for (size_t i = 1; i < recordCount; ++i) records.push_back({0, 0, 2, 1, 1, {}});
  return d88test::ImageBuilder().Track(0, std::move(records)).Build();
}

// The worst walk: a sector that is not on the track, on a file whose counts
// never end the walk, so every record up to the end of the file is read.
void BM_WalkToEndOfFile(benchmark::State& state) {
  const size_t fileSize = static_cast<size_t>(state.range(0));
  d88test::TempDir dir;
  const std::string path = dir.File("endless.d88");
  d88test::WriteFile(path, EndlessTrack(fileSize));
  D88Image image;
  image.Open(path.c_str());
  image.Select(0);
  uint8_t sector[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(image.ReadSector(0, 0, 0, 3, 1, sector, sizeof sector));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>((fileSize - 0x2B0) / 16));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fileSize));
}
BENCHMARK(BM_WalkToEndOfFile)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
