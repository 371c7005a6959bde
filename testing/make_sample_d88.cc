// Writes the sample D88 image: a complete double-sided 2D disk whose every
// sector holds data that tells which track and sector it came from. With
// --damaged, the same disk with one sector of each kind of damage the
// outputs can meet: track 49 missing, a short sector in MUS00 and a data
// CRC error in DEMO. With --copy K (0 to 15), dump K of a failing disk:
// one track quorlin reads missing and one sector of DEMO flagged with a
// byte wrong, each copy its own. With --another-disk, a disk of some other
// program: its boot sectors (track 0) hold data, the rest is formatted
// (0xE5). With --blank, a disk formatted and never written: every track
// 0xE5. With --read K (1 to 3), read K of a failing disk as the docs show
// it: sector 4 of DEMO flagged in every read, with a byte wrong in each,
// and track 49 missing in the first. With --two-sides, a file of two
// images: a blank side, then the sample. With --dumps FOLDER, the folder
// of dumps the scan's documentation shows. --help says all this.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"

namespace {

const char kUsage[] =
    "Usage: make-sample-d88 [--damaged | --copy K | --another-disk | --blank | --read K |\n"
    "                        --two-sides] OUTPUT.d88\n"
    "       make-sample-d88 --dumps FOLDER\n";

const char kHelp[] =
    "\n"
    "Writes a generated D88 image that quorlin cuts, or one of the images the\n"
    "documentation's sessions use, to OUTPUT.d88 (replacing it):\n"
    "  (no option)     the sample: a complete 2D disk, every sector telling where\n"
    "                  it came from\n"
    "  --damaged       track 49 missing, a short sector, a data CRC error\n"
    "  --copy K        dump K (0 to 15) of a failing disk\n"
    "  --another-disk  another program's disk: boot sectors of data, the rest 0xE5\n"
    "  --blank         a disk formatted and never written: every track 0xE5\n"
    "  --read K        read K (1 to 3) of a failing disk, as docs/merge.md shows\n"
    "  --two-sides     two images: a blank side, then the sample\n"
    "  --dumps FOLDER  a folder of dumps for d88info --scan, as docs/scan.md shows\n"
    "  -h, --help      show this text\n";

bool Write(const std::string& path, const d88test::Bytes& bytes) {
  if (d88test::WriteFile(path, bytes)) return true;
  std::perror(path.c_str());
  return false;
}

d88test::ImageBuilder Filler(d88test::ImageBuilder image, bool bootSectors, const char* name) {
  image.Name(name);
  for (int track = bootSectors ? 1 : 0; track < 80; ++track) {
    image.Track(track, d88test::FillerTrack(track, 0xE5));
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc >= 2 ? argv[1] : "";
  if (argc == 2 && (option == "-h" || option == "--help")) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  const bool damaged = argc == 3 && option == "--damaged";
  const bool copy = argc == 4 && option == "--copy";
  const bool another = argc == 3 && option == "--another-disk";
  const bool blank = argc == 3 && option == "--blank";
  const bool read = argc == 4 && option == "--read";
  const bool twoSides = argc == 3 && option == "--two-sides";
  const bool dumps = argc == 3 && option == "--dumps";
  const bool plain = argc == 2 && option[0] != '-';
  // An output never starts with '-': an option mistyped is no file's name.
  const char* output = argv[argc - 1];
  if ((!plain && !damaged && !copy && !another && !blank && !read && !twoSides && !dumps) ||
      output[0] == '-') {
    if (argc >= 2 && argv[1][0] == '-' && !damaged && !copy && !another && !blank && !read &&
        !twoSides && !dumps) {
      std::fprintf(stderr, "make-sample-d88: unknown option or wrong arguments: %s\n", argv[1]);
    }
    std::fputs(kUsage, stderr);
    return 1;
  }
  if (dumps) {
    // The collection of docs/scan.md: an empty file, the disk, another
    // disk, a damaged copy in a subfolder, and a file of another disk
    // then this one.
    const std::string folder = output;
    const d88test::Bytes game = d88test::SampleImage().Build();
    const d88test::Bytes other = Filler(d88test::SampleImage(), true, "OTHER DISK").Build();
    auto track14 = d88test::StandardTrack(14);
    track14[9].status = 0xB0;
    auto track48 = d88test::StandardTrack(48);
    track48[0].data.resize(255);
    const d88test::Bytes damagedCopy = d88test::SampleImage()
                                           .Name("DAMAGED SAMPLE")
                                           .Track(14, track14)
                                           .Track(48, track48)
                                           .RemoveTrack(49)
                                           .Build();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::u8path(folder + "/sub"), error);
    if (error) {
      std::fprintf(stderr, "make-sample-d88: cannot make %s: %s\n", folder.c_str(),
                   error.message().c_str());
      return 1;
    }
    return Write(folder + "/empty.d88", {}) && Write(folder + "/game.d88", game) &&
                   Write(folder + "/other.d77", other) &&
                   Write(folder + "/sub/damaged.D88", damagedCopy) &&
                   Write(folder + "/two.d88", d88test::Concat(other, game))
               ? 0
               : 1;
  }
  d88test::ImageBuilder image = d88test::SampleImage();
  if (copy) {
    const int k = std::atoi(argv[2]) & 15;
    auto track14 = d88test::StandardTrack(14);
    track14[static_cast<size_t>(k)].status = 0xB0;
    track14[static_cast<size_t>(k)].data[static_cast<size_t>(k * 7)] ^= 0xFF;
    constexpr size_t kTracks = sizeof d88test::kPlanTracks / sizeof d88test::kPlanTracks[0];
    const int missing = d88test::kPlanTracks[static_cast<size_t>(k) % kTracks];
    image.Track(14, track14);
    if (missing != 14) image.RemoveTrack(missing);
  }
  if (read) {
    const int k = std::atoi(argv[2]);
    auto track14 = d88test::StandardTrack(14);
    track14[3].status = 0xB0;  // R 4
    track14[3].data[static_cast<size_t>(k * 7) % track14[3].data.size()] ^= 0xFF;
    image.Track(14, track14);
    if (k == 1) image.RemoveTrack(49);
  }
  if (damaged) {
    auto track14 = d88test::StandardTrack(14);
    track14[9].status = 0xB0;  // R 10
    auto track48 = d88test::StandardTrack(48);
    track48[0].data.resize(255);  // R 1
    image.Name("DAMAGED SAMPLE").Track(14, track14).Track(48, track48).RemoveTrack(49);
  }
  if (another || blank) image = Filler(image, another, another ? "OTHER DISK" : "BLANK DISK");
  if (twoSides) {
    // Side A never written, side B the disk.
    return Write(output,
                 d88test::Concat(Filler(d88test::SampleImage(), false, "BLANK DISK").Build(),
                                 image.Build()))
               ? 0
               : 1;
  }
  return Write(output, image.Build()) ? 0 : 1;
}
