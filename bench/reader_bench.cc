// Micro-benchmarks of the reader.
#include <benchmark/benchmark.h>

#include <string>

#include <unistd.h>

#include "d88/d88_image.h"
#include "tests/d88_builder.h"
#include "tests/in_process.h"
#include "tests/temp_dir.h"

namespace {

using d88test::Bytes;
using d88test::SectorRecord;

const int kPlanTracks[] = {0, 3, 14, 15, 48, 49, 50, 51, 52};

// A file made to keep the track walk going as long as possible: track 0
// holds records with no data whose sector counts never end the walk (the
// first says 2, every later one 1), filling the file. With `planSectors`,
// the chain ends in every sector quorlin reads, and every track it reads
// starts at the head of the chain: each of its sectors costs a walk of the
// whole file.
Bytes EndlessTrack(size_t fileSize, bool planSectors = false) {
  std::vector<SectorRecord> records;
  const size_t recordCount = (fileSize - 0x2B0) / 16;
  records.reserve(recordCount);
  records.push_back({0, 0, 0, 0, 2, {}});
  for (size_t i = 1; i < recordCount; ++i) records.push_back({0, 0, 0, 0, 1, {}});
  if (planSectors) {
    for (int track : kPlanTracks) {
      for (const SectorRecord& record : d88test::StandardTrack(track)) {
        records.push_back(record);
        records.back().sectorCount = 1;
      }
    }
  }
  d88test::ImageBuilder image;
  image.Track(0, std::move(records));
  for (int track : kPlanTracks) image.TrackEntry(track, 0x2B0);
  return image.Build();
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

// The worst file for quorlin as a whole: all 117 sectors it reads lie at the
// end of one endless chain, so every one of them walks the whole file.
void BM_QuorlinOnWorstFile(benchmark::State& state) {
  const size_t fileSize = static_cast<size_t>(state.range(0));
  d88test::TempDir input;
  d88test::TempDir work;
  const std::string path = input.File("worst.d88");
  d88test::WriteFile(path, EndlessTrack(fileSize, true));
  char previous[4096];
  if (getcwd(previous, sizeof previous) == nullptr || chdir(work.path().c_str()) != 0) {
    state.SkipWithError("cannot enter the work directory");
    return;
  }
  for (auto _ : state) {
    if (d88test::RunQuorlinInProcess(path).status != 0) state.SkipWithError("outputs not complete");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fileSize) * 117);
  if (chdir(previous) != 0) state.SkipWithError("cannot leave the work directory");
}
BENCHMARK(BM_QuorlinOnWorstFile)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
