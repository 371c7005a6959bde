#include "tool/d88info.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d88/d88_image.h"
#include "platform/files.h"
#include "tool/disk_map.h"
#include "tool/error_line.h"
#include "extract/plan.h"
#include "extract/salvage.h"
#include "extract/sector_notes.h"
#include "d88/sector_marks.h"

namespace {

constexpr char kUsageText[] = "usage: d88info [--map] IMAGE.d88";

constexpr char kHelpText[] =
    "Usage: d88info [--map] IMAGE.d88\n"
    "\n"
    "Shows what the D88 file IMAGE.d88 holds, and writes no file: its images\n"
    "(offset, size, media type, name), the sector IDs of every track of the\n"
    "first image with notes on anything odd, and a dry run of what quorlin\n"
    "would find for each of its 24 outputs: for an incomplete one, which\n"
    "sectors it lacks and why.\n"
    "\n"
    "With --map it draws the tracks quorlin reads instead: one row per track,\n"
    "one column per R, each cell naming the output the sector feeds and\n"
    "marking what is missing, short or flagged by the dump.\n"
    "\n"
    "Exit status:\n"
    "  0  quorlin would write every output complete\n"
    "  1  wrong arguments, a file that cannot be opened or read, a file of\n"
    "     which quorlin would write nothing, or a report that cannot be\n"
    "     written\n"
    "  2  some output would be short\n"
    "\n"
    "The option may stand before or after the path; a path that starts with\n"
    "'-' is given as ./-NAME.\n"
    "\n"
    "Options:\n"
    "  --map       draw the map of the disk instead of the report\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

constexpr int32_t kOutputCount = kPlanOutputCount;

// Records listed per track; real tracks hold a few dozen at most.
constexpr int32_t kMaxListed = 1024;
// Offending IDs shown in one note before the rest are only counted.
constexpr int kIdsPerNote = 6;
// Where notes start, under the columns they are about.
constexpr int kNoteIndent = 24;

// Whether standard output was open when d88info started.
bool standardOutputOpen = true;

// Whether the report so far has gone out.
bool ReportWritten() { return standardOutputOpen && FlushStandardOutput(); }

void ReportStandardOutputFailure() {
  ErrorLine()
      .Text("d88info: cannot write standard output: ")
      .Text(std::strerror(standardOutputOpen ? StandardOutputError() : EBADF))
      .Write();
}

// Writes `text` to standard output; returns the exit status.
int PrintAndExit(const char* text) {
  std::fputs(text, stdout);
  if (ReportWritten()) return kInfoComplete;
  ReportStandardOutputFailure();
  return kInfoFailure;
}


// Writes `text` between quotes with the quote and backslash escaped, and
// every byte below 0x20, 0x7F and, unless `keepHigh`, every byte from 0x80
// up as \xHH: no file can send control bytes to the terminal. A path keeps
// its bytes from 0x80 up, as the error lines do, so that UTF-8 and
// Shift_JIS names read as they are.
void PrintQuoted(const char* text, bool keepHigh = false) {
  std::putchar('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      std::printf("\\%c", *p);
    } else if ((*p >= 0x20 && *p < 0x7F) || (keepHigh && *p >= 0x80)) {
      std::putchar(*p);
    } else {
      std::printf("\\x%02X", *p);
    }
  }
  std::putchar('"');
}

void PrintNoteStart() { std::printf("%*s! ", kNoteIndent, ""); }

// Collects the IDs of one kind of problem and prints them as one note.
class Note {
 public:
  explicit Note(const char* what) : what_(what) {}
  void Add(const SectorId& id) {
    if (count_ < kIdsPerNote) shown_[count_] = id;
    ++count_;
  }
  void Print() const {
    if (count_ == 0) return;
    PrintNoteStart();
    std::printf("%s:", what_);
    for (int i = 0; i < count_ && i < kIdsPerNote; ++i) {
      std::printf(" %d/%d/%d/%d", static_cast<int>(shown_[i].c), static_cast<int>(shown_[i].h),
                  static_cast<int>(shown_[i].r), static_cast<int>(shown_[i].n));
    }
    if (count_ > kIdsPerNote) std::printf(" and %d more", count_ - kIdsPerNote);
    std::putchar('\n');
  }

 private:
  const char* what_;
  int count_ = 0;
  SectorId shown_[kIdsPerNote];
};

// Prints the R numbers of the records in disk order with their N: compactly
// when they run 1 to 16 with one N.
void PrintRecords(const SectorRecordHeader* records, int32_t count) {
  bool oneN = true;
  bool standard = count == 16;
  for (int32_t i = 0; i < count; ++i) {
    oneN &= records[i].Id().n == records[0].Id().n;
    standard &= records[i].Id().r == i + 1;
  }
  if (oneN && standard) {
    std::printf("R 1-16, N %d", static_cast<int>(records[0].Id().n));
  } else if (oneN) {
    std::printf("R");
    for (int32_t i = 0; i < count; ++i) std::printf(" %d", static_cast<int>(records[i].Id().r));
    std::printf(", N %d", static_cast<int>(records[0].Id().n));
  } else {
    std::printf("R/N");
    for (int32_t i = 0; i < count; ++i) {
      std::printf(" %d/%d", static_cast<int>(records[i].Id().r),
                  static_cast<int>(records[i].Id().n));
    }
  }
  std::putchar('\n');
}

// Where the records of the current image end, at the furthest.
struct TrackExtent {
  int64_t end = 0;
  int32_t track = -1;
};

void PrintTrack(D88Image& image, int32_t track, bool planTrack, TrackExtent* extent) {
  static SectorRecordHeader records[kMaxListed];
  const int32_t c = track / 2;
  const int32_t h = track % 2;
  const int64_t start = image.TrackOffset(track);
  if (start >= 0 && start + D88Image::kSectorHeaderSize > image.FileSize()) {
    std::printf("%5d %3d %3d %8d  starts past the end of the file (offset %lld of %lld)\n",
                static_cast<int>(track), static_cast<int>(c), static_cast<int>(h), 0,
                static_cast<long long>(start), static_cast<long long>(image.FileSize()));
    return;
  }
  const int32_t count = image.ReadTrackRecords(track, records, kMaxListed);
  if (count == 0) return;
  std::printf("%5d %3d %3d %8d  ", static_cast<int>(track), static_cast<int>(c),
              static_cast<int>(h), static_cast<int>(count));
  PrintRecords(records, count);

  Note wrongPlace("C/H not those of the track");
  Note duplicates("duplicate IDs, only the first is read");
  Note outsideRange("R outside 1..16, never read by quorlin");
  Note otherSize("N other than 1 on a track quorlin reads");
  Note otherDataSize("data size other than 128 << N");
  Note cutOff("data cut off by the end of the file");
  Note status("status other than 0x00, the dump met a read error");
  Note deleted("deleted-data mark");
  Note singleDensity("single density on a double-density disk");
  for (int32_t i = 0; i < count; ++i) {
    const SectorRecordHeader& record = records[i];
    const SectorId id = record.Id();
    if (id.c != c || id.h != h) wrongPlace.Add(id);
    // Each duplicated ID is noted once, at its second record.
    int32_t earlier = 0;
    for (int32_t j = 0; j < i; ++j) earlier += records[j].Id() == id;
    if (earlier == 1) duplicates.Add(id);
    if (id.r < kPlanFirstSector || id.r > kPlanLastSector) outsideRange.Add(id);
    if (planTrack && id.n != 1) otherSize.Add(id);
    if (id.n > 7 || record.DataSize() != 128 << id.n) otherDataSize.Add(id);
    if (record.dataInFile < record.DataSize()) cutOff.Add(id);
    if (planTrack) {
      const uint8_t flags = FlagsOf(record, image.MediaType());
      if (flags & kFlagStatus) status.Add(id);
      if (flags & kFlagDeleted) deleted.Add(id);
      if (flags & kFlagSingleDensity) singleDensity.Add(id);
    }
    const int64_t end = record.offset + D88Image::kSectorHeaderSize + record.DataSize();
    if (end > extent->end) *extent = TrackExtent{end, track};
  }
  const Note* notes[] = {&wrongPlace, &duplicates, &outsideRange, &otherSize,    &otherDataSize,
                         &cutOff,     &status,     &deleted,      &singleDensity};
  for (const Note* note : notes) note->Print();
  if (count == kMaxListed) {
    PrintNoteStart();
    std::printf("listing stopped at %d records\n", static_cast<int>(kMaxListed));
  }
}

// Notes on the size field of image `index`, which is current.
void PrintImageNotes(D88Image& image, int32_t index) {
  const int64_t start = image.ImageOffset(index);
  const int64_t size = image.ImageSize();
  if (size < D88Image::kHeaderSize) {
    PrintNoteStart();
    std::printf("image %d: size field %lld is below the %d-byte header; no image after it is "
                "looked for\n",
                static_cast<int>(index), static_cast<long long>(size),
                static_cast<int>(D88Image::kHeaderSize));
  } else if (start + size > image.FileSize()) {
    PrintNoteStart();
    std::printf("image %d: size field %lld runs past the end of the file: cut short by %lld "
                "bytes\n",
                static_cast<int>(index), static_cast<long long>(size),
                static_cast<long long>(start + size - image.FileSize()));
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
                  d88::MediaName(image.MediaType()));
    std::printf("%5d %10d %10d  %-8s  ", static_cast<int>(index),
                static_cast<int>(image.ImageOffset(index)), static_cast<int>(image.ImageSize()),
                media);
    PrintQuoted(image.DiskName());
    std::putchar('\n');
    PrintImageNotes(image, index);
  }
}

void PrintTracks(D88Image& image, const PlanSalvage& salvage) {
  bool planTracks[D88Image::kTrackCount] = {};
  for (const SalvagedSlot& slot : salvage.slots) {
    if (slot.track >= 0 && slot.track < D88Image::kTrackCount) planTracks[slot.track] = true;
  }
  std::printf("\ntracks of image %d:\ntrack   C   H  records  IDs in disk order\n",
              static_cast<int>(kPlanImage));
  TrackExtent extent;
  for (int32_t track = 0; track < D88Image::kTrackCount; ++track) {
    PrintTrack(image, track, planTracks[track], &extent);
  }
  const int64_t imageEnd = image.ImageOffset(kPlanImage) + image.ImageSize();
  if (extent.end > imageEnd) {
    PrintNoteStart();
    std::printf("track %d runs on to offset %lld, past the image's size field (%lld)%s\n",
                static_cast<int>(extent.track), static_cast<long long>(extent.end),
                static_cast<long long>(image.ImageSize()),
                image.ImageCount() > kPlanImage + 1 ? ": it points into the next image" : "");
  }
}

// One note line about slots [first, last] of an output.
void PrintSlotNote(const SalvagedSlot& first, const SalvagedSlot& last, const char* what,
                   const char* suffix) {
  char where[96];
  DescribeSlots(first, last, where, sizeof where);
  PrintNoteStart();
  std::printf("%s%s%s\n", where, what, suffix);
}

void PrintOutputNotes(const PlanSalvage& salvage, const SalvagedOutput& output) {
  const SalvagedSlot* slots = salvage.SlotsOf(output);
  for (int32_t i = 0; i < output.slotCount; ++i) {
    if (slots[i].problem == SlotProblem::kNone) continue;
    const int32_t last = LastOfNote(slots, output.slotCount, i, NoteKind::kProblem);
    char what[80];
    DescribeProblem(slots[i], what, sizeof what);
    PrintSlotNote(slots[i], slots[last], what, "");
    i = last;
  }
  for (int32_t i = 0; i < output.slotCount; ++i) {
    if (slots[i].flags == 0) continue;
    const int32_t last = LastOfNote(slots, output.slotCount, i, NoteKind::kFlags);
    char what[96];
    DescribeFlags(slots[i].record, slots[i].flags, what, sizeof what);
    PrintSlotNote(slots[i], slots[last], what, "; its bytes may be wrong");
    i = last;
  }
  if (output.filler) {
    PrintNoteStart();
    std::printf("all %d bytes are 0x%02X: filler, perhaps the wrong disk or an unformatted "
                "area\n",
                static_cast<int>(output.cut->length), output.run[output.cut->skip]);
  }
}

// The dry run: what quorlin would find for each output. Returns the number
// of outputs that would be short.
int PrintPlan(const PlanSalvage& salvage) {
  std::printf("\nquorlin outputs from image %d:\noutput   bytes  found\n",
              static_cast<int>(kPlanImage));
  int incomplete = 0;
  for (int32_t output = 0; output < kOutputCount; ++output) {
    const SalvagedOutput& survey = salvage.outputs[output];
    const PlannedCut& cut = *survey.cut;
    std::printf("%-6s %7d %6d  ", cut.name, static_cast<int>(cut.length),
                static_cast<int>(survey.found));
    if (survey.found >= cut.length) {
      std::printf("complete\n");
    } else {
      const int lacking = static_cast<int>(cut.length - survey.found);
      std::printf("lacks %d %s\n", lacking, lacking == 1 ? "byte" : "bytes");
      ++incomplete;
    }
    PrintOutputNotes(salvage, survey);
  }
  if (incomplete == 0) {
    std::printf("all %d outputs complete\n", static_cast<int>(kOutputCount));
  } else {
    std::printf("%d of %d outputs incomplete\n", incomplete, static_cast<int>(kOutputCount));
  }
  return incomplete;
}

// At namespace scope, so that no guard of the C++ runtime is needed.
D88Image infoImage;
PlanSalvage salvage;
uint8_t salvageArea[kPlanBytes];

// Whether the map may use colour: never with NO_COLOR set; anywhere with
// CLICOLOR_FORCE set (other than to 0); else on a terminal that shows it.
bool MapInColour() {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  const bool terminal = platform::StandardOutputTakesColour();
  const char* force = std::getenv("CLICOLOR_FORCE");
  if (force != nullptr && *force != '\0' && std::strcmp(force, "0") != 0) return true;
  return terminal;
}

}  // namespace

int RunD88Info(int argc, char** argv) {
  ResetStandardOutputError();
  standardOutputOpen = platform::PrepareProcess();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return PrintAndExit(kHelpText);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return PrintAndExit("d88info " QUORLIN_VERSION "\n");
  }
  // One path and at most one option, on either side of it; anything else
  // that starts with '-' is an option d88info does not know.
  bool map = false;
  int options = 0;
  const char* path = nullptr;
  int paths = 0;
  bool unknown = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--map") == 0) {
      map = true;
      ++options;
    } else if (argv[i][0] == '-') {
      unknown = true;
    } else {
      path = argv[i];
      ++paths;
    }
  }
  if (unknown || paths != 1 || options > 1) {
    ErrorLine().Text(kUsageText).Write();
    return kInfoFailure;
  }
  D88Image& image = infoImage;
  if (!image.Open(path)) {
    ErrorLine()
        .Text("d88info: cannot open ")
        .Path(path)
        .Text(" as a D88 file: ")
        .Text(platform::ErrorText(image.OpenError()))
        .Write();
    return kInfoFailure;
  }
  std::printf("file: ");
  PrintQuoted(path, true);
  std::putchar('\n');
  // What quorlin would find comes first: it clears the reader's errors.
  const bool selected = image.Select(kPlanImage);
  if (selected) SalvagePlan(image, salvageArea, &salvage);
  const int32_t salvageError = selected ? salvage.readError : 0;
  // quorlin writes nothing for a file without an image, or with no byte of
  // any output in it.
  const char* nothing = nullptr;
  if (!selected) {
    nothing = "no disk image in the file";
  } else if (salvage.NothingFound() && salvageError == 0) {
    nothing = "no byte of the 24 outputs is in the image";
  }
  int incomplete = 0;
  if (!map) {
    PrintImages(image);
    if (image.Select(kPlanImage)) PrintTracks(image, salvage);
  }
  if (nothing != nullptr) {
    std::printf("\nquorlin would write nothing: %s\n", nothing);
  } else if (map) {
    for (const SalvagedOutput& output : salvage.outputs) {
      incomplete += output.found < output.cut->length;
    }
    PrintDiskMap(image, salvage, MapInColour());
  } else {
    incomplete = PrintPlan(salvage);
  }

  if (!ReportWritten()) {
    ReportStandardOutputFailure();
    return kInfoFailure;
  }
  // A report made from reads the system failed would pass for the truth.
  if (const platform::Error error = salvageError != 0 ? salvageError : image.ReadError()) {
    ErrorLine()
        .Text("d88info: ")
        .Path(path)
        .Text(": cannot read the image: ")
        .Text(platform::ErrorText(error))
        .Write();
    return kInfoFailure;
  }
  if (nothing != nullptr) return kInfoFailure;
  return incomplete == 0 ? kInfoComplete : kInfoIncomplete;
}
