// A small program that uses the installed D88 reader: counts the tracks and
// sectors of the first image of a D88 file.
#include <quorlin/d88_image.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: track_count IMAGE.d88\n");
    return 1;
  }
  quorlin::D88Image image;
  if (!image.Open(argv[1])) {
    // OpenError is the system's error: errno here (a Windows code there).
    std::fprintf(stderr, "track_count: cannot open %s: %s\n", argv[1],
                 std::strerror(image.OpenError()));
    return 1;
  }
  if (!image.Select(0)) {
    std::fprintf(stderr, "track_count: %s holds no image it can read\n", argv[1]);
    return 1;
  }
  int tracks = 0;
  int sectors = 0;
  uint8_t ids[4 * 256];
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    const int32_t listed = image.ReadTrackIds(track, ids, sizeof ids) / 4;
    tracks += listed > 0;
    sectors += listed;
  }
  std::printf("%s: %d tracks, %d sectors\n", image.DiskName(), tracks, sectors);
  return 0;
}
