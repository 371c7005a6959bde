// Micro-benchmarks of the reader.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/worst_file.h"
#include "d88/d88_image.h"
#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/in_process.h"
#include "testing/temp_dir.h"

namespace {

using d88test::Bytes;
using d88test::SectorRecord;

using d88test::kPlanTracks;

using bench::EndlessTrack;

// The worst walk: a sector that is not on the track, on a file whose counts
// never end the walk, so every record up to the end of the file is read.
void BM_WalkToEndOfFile(benchmark::State& state) {
  const size_t fileSize = static_cast<size_t>(state.range(0));
  d88test::TempDir dir;
  const std::string path = dir.File("endless.d88");
  d88test::WriteFile(path, EndlessTrack(fileSize));
  quorlin::D88Image image;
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

// Walks standing on the same records cost one walk: 1 or 164 walks, each
// looking for the 16 sectors of its own track, along one endless chain
// that every track starts at (compare the two times: within 2x).
void BM_SweepOfWalksOnOneChain(benchmark::State& state) {
  const int32_t walkCount = static_cast<int32_t>(state.range(0));
  constexpr size_t kFileSize = 4 << 20;
  d88test::TempDir dir;
  const std::string path = dir.File("endless.d88");
  d88test::ImageBuilder builder;
  std::vector<SectorRecord> records((kFileSize - 0x2B0) / 16, SectorRecord{0, 0, 0, 0, 1, {}});
  records[0].sectorCount = 2;  // and 1 after it: no count ever ends a walk
  builder.Track(0, std::move(records));
  for (int32_t track = 1; track < quorlin::D88Image::kTrackCount; ++track) {
    builder.TrackEntry(track, 0x2B0);
  }
  d88test::WriteFile(path, builder.Build());
  quorlin::D88Image image;
  image.Open(path.c_str());
  image.Select(0);
  std::vector<quorlin::SectorLookup> lookups(static_cast<size_t>(walkCount) * 16);
  std::vector<quorlin::ChainWalk> walks(static_cast<size_t>(walkCount));
  for (int32_t w = 0; w < walkCount; ++w) {
    for (int32_t r = 0; r < 16; ++r)
      lookups[static_cast<size_t>(w * 16 + r)].id = {w / 2, w % 2, r + 1, 1};
  }
  for (auto _ : state) {
    for (int32_t w = 0; w < walkCount; ++w) {
      walks[static_cast<size_t>(w)] = quorlin::ChainWalk();
      walks[static_cast<size_t>(w)].start = image.TrackOffset(w);
      walks[static_cast<size_t>(w)].lookups = &lookups[static_cast<size_t>(w * 16)];
      walks[static_cast<size_t>(w)].lookupCount = 16;
    }
    image.Sweep(walks.data(), walkCount);
    benchmark::DoNotOptimize(lookups.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>((kFileSize - 0x2B0) / 16));
}
BENCHMARK(BM_SweepOfWalksOnOneChain)->Arg(1)->Arg(164)->Unit(benchmark::kMillisecond);

// The worst file for quorlin as a whole: all 117 sectors it reads lie at the
// end of one endless chain that every track it reads starts at; quorlin
// walks it once.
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

// A full 2HD image: 77 cylinders, 2 heads, 26 sectors of 256 bytes.
constexpr int kTracks2HD = 154;
constexpr int kSectors2HD = 26;

// The 2HD image, open and selected, for one benchmark.
class Image2HD {
 public:
  Image2HD() {
    d88test::ImageBuilder builder;
    builder.MediaType(0x20).StandardTracks(0, kTracks2HD - 1, kSectors2HD);
    d88test::WriteFile(path_, builder.Build());
    image.Open(path_.c_str());
    image.Select(0);
  }
  quorlin::D88Image image;

 private:
  d88test::TempDir dir_;
  std::string path_ = dir_.File("2hd.d88");
};

// Every sector of the disk, one ReadSector each.
void BM_ReadEverySector(benchmark::State& state) {
  Image2HD disk;
  uint8_t sector[256];
  for (auto _ : state) {
    for (int track = 0; track < kTracks2HD; ++track) {
      for (int r = 1; r <= kSectors2HD; ++r) {
        benchmark::DoNotOptimize(
            disk.image.ReadSector(track, track / 2, track % 2, r, 1, sector, sizeof sector));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kTracks2HD * kSectors2HD);
}
BENCHMARK(BM_ReadEverySector)->Unit(benchmark::kMicrosecond);

// Sector R of one track, again and again: every read walks the track from
// its first record, so the cost grows with R.
void BM_ReadSectorAtPosition(benchmark::State& state) {
  Image2HD disk;
  const int r = static_cast<int>(state.range(0));
  uint8_t sector[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(disk.image.ReadSector(40, 20, 0, r, 1, sector, sizeof sector));
  }
}
BENCHMARK(BM_ReadSectorAtPosition)->DenseRange(1, kSectors2HD, 5);

// Every track as one run of its 26 sectors.
void BM_ReadSectorsWholeTracks(benchmark::State& state) {
  Image2HD disk;
  disk.image.SetSectorRange(1, kSectors2HD);
  static uint8_t track[kSectors2HD * 256];
  for (auto _ : state) {
    for (int index = 0; index < kTracks2HD; ++index) {
      benchmark::DoNotOptimize(
          disk.image.ReadSectors(index, index / 2, index % 2, 1, 1, track, sizeof track));
    }
  }
  state.SetBytesProcessed(state.iterations() * kTracks2HD * static_cast<int64_t>(sizeof track));
}
BENCHMARK(BM_ReadSectorsWholeTracks)->Unit(benchmark::kMicrosecond);

// The IDs of every track.
void BM_ReadTrackIdsEveryTrack(benchmark::State& state) {
  Image2HD disk;
  uint8_t ids[4 * kSectors2HD];
  for (auto _ : state) {
    for (int track = 0; track < kTracks2HD; ++track) {
      benchmark::DoNotOptimize(disk.image.ReadTrackIds(track, ids, sizeof ids));
    }
  }
  state.SetItemsProcessed(state.iterations() * kTracks2HD);
}
BENCHMARK(BM_ReadTrackIdsEveryTrack)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
