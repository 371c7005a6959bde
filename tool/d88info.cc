#include "tool/d88info.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/d88_image.h"
#include "platform/files.h"
#include "tool/error_line.h"
#include "tool/plan.h"

namespace {

constexpr char kUsageText[] = "usage: d88info IMAGE.d88";

constexpr char kHelpText[] =
    "Usage: d88info IMAGE.d88\n"
    "\n"
    "Shows what the D88 file IMAGE.d88 holds, and writes no file: its images\n"
    "(offset, size, media type, name), the sector IDs of every track of the\n"
    "first image with notes on anything odd, and a dry run of what quorlin\n"
    "would find for each of its 24 outputs.\n"
    "\n"
    "Exit status:\n"
    "  0  quorlin would write every output complete\n"
    "  1  wrong arguments, a file that cannot be opened or read, or a report\n"
    "     that cannot be written\n"
    "  2  some output would be short\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

// Writes `text` to standard output; returns the exit status.
int PrintAndExit(const char* text) {
  std::fputs(text, stdout);
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kInfoComplete;
  ErrorLine().Text("d88info: cannot write standard output: ").Text(platform::ErrorText(errno)).Write();
  return kInfoFailure;
}

// Records listed per track; real tracks hold a few dozen at most.
constexpr int32_t kMaxListed = 1024;
// Offending IDs shown in one note before the rest are only counted.
constexpr int kIdsPerNote = 6;

const char* MediaName(int32_t type) {
  switch (type) {
    case 0x00: return "2D";
    case 0x10: return "2DD";
    case 0x20: return "2HD";
    case 0x30: return "1D";
    case 0x40: return "1DD";
    default: return "";
  }
}

// Writes `text` between quotes with every byte that is not printable ASCII,
// and the quote and backslash, escaped: no file can send control bytes to
// the terminal.
void PrintQuoted(const char* text) {
  std::putchar('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      std::printf("\\%c", *p);
    } else if (*p >= 0x20 && *p < 0x7F) {
      std::putchar(*p);
    } else {
      std::printf("\\x%02X", *p);
    }
  }
  std::putchar('"');
}

// Whether quorlin reads any sector of track index `track`.
bool PlanReadsTrack(int32_t track) {
  for (const PlannedCut& cut : ExtractionPlan) {
    const int32_t sectorSize = 128 << cut.n;
    int32_t runTrack = cut.track;
    int32_t r = cut.firstR;
    for (int32_t done = 0; done < cut.length; done += sectorSize) {
      if (runTrack == track) return true;
      if (r == kPlanLastSector) {
        ++runTrack;
        r = kPlanFirstSector;
      } else {
        ++r;
      }
    }
  }
  return false;
}

struct Id {
  uint8_t c, h, r, n;
  bool operator==(const Id& other) const {
    return c == other.c && h == other.h && r == other.r && n == other.n;
  }
};

// Collects the IDs of one kind of problem and prints them as one note.
class Note {
 public:
  explicit Note(const char* what) : what_(what) {}
  void Add(const Id& id) {
    if (count_ < kIdsPerNote) shown_[count_] = id;
    ++count_;
  }
  void Print() const {
    if (count_ == 0) return;
    std::printf("%24s! %s:", "", what_);
    for (int i = 0; i < count_ && i < kIdsPerNote; ++i) {
      std::printf(" %u/%u/%u/%u", shown_[i].c, shown_[i].h, shown_[i].r, shown_[i].n);
    }
    if (count_ > kIdsPerNote) std::printf(" and %d more", count_ - kIdsPerNote);
    std::putchar('\n');
  }

 private:
  const char* what_;
  int count_ = 0;
  Id shown_[kIdsPerNote] = {};
};

// Prints the R numbers of the records in disk order with their N: compactly
// when they run 1 to 16 with one N.
void PrintRecords(const Id* ids, int32_t count) {
  bool oneN = true;
  bool standard = count == 16;
  for (int32_t i = 0; i < count; ++i) {
    oneN &= ids[i].n == ids[0].n;
    standard &= ids[i].r == i + 1;
  }
  if (oneN && standard) {
    std::printf("R 1-16, N %u", ids[0].n);
  } else if (oneN) {
    std::printf("R");
    for (int32_t i = 0; i < count; ++i) std::printf(" %u", ids[i].r);
    std::printf(", N %u", ids[0].n);
  } else {
    std::printf("R/N");
    for (int32_t i = 0; i < count; ++i) std::printf(" %u/%u", ids[i].r, ids[i].n);
  }
  std::putchar('\n');
}

void PrintTrack(D88Image& image, int32_t track) {
  static Id ids[kMaxListed];
  const int32_t count =
      image.ReadTrackIds(track, reinterpret_cast<uint8_t*>(ids), sizeof ids) / 4;
  if (count == 0) return;
  const int32_t c = track / 2;
  const int32_t h = track % 2;
  std::printf("%5d %3d %3d %8d  ", static_cast<int>(track), static_cast<int>(c),
              static_cast<int>(h), static_cast<int>(count));
  PrintRecords(ids, count);

  Note wrongPlace("C/H not those of the track");
  Note duplicates("duplicate IDs, only the first is read");
  Note outsideRange("R outside 1..16, never read by quorlin");
  Note otherSize("N other than 1 on a track quorlin reads");
  const bool planTrack = PlanReadsTrack(track);
  for (int32_t i = 0; i < count; ++i) {
    const Id& id = ids[i];
    if (id.c != c || id.h != h) wrongPlace.Add(id);
    // Each duplicated ID is noted once, at its second record.
    int32_t earlier = 0;
    for (int32_t j = 0; j < i; ++j) earlier += ids[j] == id;
    if (earlier == 1) duplicates.Add(id);
    if (id.r < kPlanFirstSector || id.r > kPlanLastSector) outsideRange.Add(id);
    if (planTrack && id.n != 1) otherSize.Add(id);
  }
  wrongPlace.Print();
  duplicates.Print();
  outsideRange.Print();
  otherSize.Print();
  if (count == kMaxListed) {
    std::printf("%24s! listing stopped at %d records\n", "", static_cast<int>(kMaxListed));
  }
}

void PrintImages(D88Image& image) {
  std::printf("images: %d\n", static_cast<int>(image.ImageCount()));
  if (image.ImageCount() == 0) return;
  std::printf("\nimage     offset       size  media     name\n");
  for (int32_t index = 0; index < image.ImageCount(); ++index) {
    image.Select(index);
    char media[16];
    std::snprintf(media, sizeof media, "0x%02X %s", static_cast<unsigned>(image.MediaType()),
                  MediaName(image.MediaType()));
    std::printf("%5d %10d %10d  %-8s  ", static_cast<int>(index),
                static_cast<int>(image.ImageOffset(index)), static_cast<int>(image.ImageSize()),
                media);
    PrintQuoted(image.DiskName());
    std::putchar('\n');
  }
}

// The dry run: what quorlin would find for each output. Returns the number
// of outputs that would be short.
int PrintPlan(D88Image& image) {
  static uint8_t buffer[65536];
  image.Select(kPlanImage);
  image.SetSectorRange(kPlanFirstSector, kPlanLastSector);
  std::printf("\nquorlin outputs from image %d:\noutput   bytes  found\n",
              static_cast<int>(kPlanImage));
  int incomplete = 0;
  for (const PlannedCut& cut : ExtractionPlan) {
    const int32_t found =
        image.ReadSectors(cut.track, cut.c, cut.h, cut.firstR, cut.n, buffer, cut.length);
    std::printf("%-6s %7d  ", cut.name, static_cast<int>(cut.length));
    if (found >= cut.length) {
      std::printf("complete\n");
    } else {
      std::printf("lacks %d bytes\n", static_cast<int>(cut.length - found));
      ++incomplete;
    }
  }
  const int outputs = static_cast<int>(sizeof ExtractionPlan / sizeof ExtractionPlan[0]);
  if (incomplete == 0) {
    std::printf("all %d outputs complete\n", outputs);
  } else {
    std::printf("%d of %d outputs incomplete\n", incomplete, outputs);
  }
  return incomplete;
}

static_assert(sizeof(Id) == 4, "IDs are listed as 4-byte entries");

// At namespace scope, so that no guard of the C++ runtime is needed.
D88Image infoImage;

}  // namespace

int RunD88Info(int argc, char** argv) {
  if (argc != 2) {
    ErrorLine().Text(kUsageText).Write();
    return kInfoFailure;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    return PrintAndExit(kHelpText);
  }
  if (std::strcmp(argv[1], "--version") == 0) return PrintAndExit("d88info " QUORLIN_VERSION "\n");
  D88Image& image = infoImage;
  if (!image.Open(argv[1])) {
    ErrorLine()
        .Text("d88info: cannot open ")
        .Path(argv[1])
        .Text(" as a D88 file: ")
        .Text(platform::ErrorText(image.OpenError()))
        .Write();
    return kInfoFailure;
  }
  std::printf("file: ");
  PrintQuoted(argv[1]);
  std::putchar('\n');
  PrintImages(image);
  if (image.Select(kPlanImage)) {
    std::printf("\ntracks of image %d:\ntrack   C   H  records  IDs in disk order\n",
                static_cast<int>(kPlanImage));
    for (int32_t track = 0; track < D88Image::kTrackCount; ++track) PrintTrack(image, track);
  }
  const int incomplete = PrintPlan(image);

  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    ErrorLine()
        .Text("d88info: cannot write standard output: ")
        .Text(platform::ErrorText(errno))
        .Write();
    return kInfoFailure;
  }
  // A report made from reads the system failed would pass for the truth.
  if (const platform::Error error = image.ReadError()) {
    ErrorLine()
        .Text("d88info: ")
        .Path(argv[1])
        .Text(": cannot read the image: ")
        .Text(platform::ErrorText(error))
        .Write();
    return kInfoFailure;
  }
  return incomplete == 0 ? kInfoComplete : kInfoIncomplete;
}
