#include <cstdio>
#include <cstring>

#include "extract/plan.h"
#include "report/printers.h"

namespace quorlin {

namespace {

constexpr int32_t kColumns = kPlanLastSector - kPlanFirstSector + 1;

// What one cell shows.
enum class Mark { kNone, kUnused, kGood, kFiller, kMissing, kShort, kCutOff, kFlagged };

struct Cell {
  char code[3] = {'.', '.', '\0'};  // no record carries the R, no output uses it
  Mark mark = Mark::kNone;
};

char MarkChar(Mark mark) {
  switch (mark) {
    case Mark::kMissing: return '?';
    case Mark::kShort: return '<';
    case Mark::kCutOff: return '~';
    case Mark::kFlagged: return '!';
    case Mark::kFiller: return '=';
    default: return ' ';
  }
}

const char* MarkColour(Mark mark) {
  switch (mark) {
    case Mark::kGood: return "\x1b[32m";       // green
    case Mark::kMissing: return "\x1b[1;31m";  // bold red
    case Mark::kShort:
    case Mark::kCutOff: return "\x1b[33m";   // yellow
    case Mark::kFlagged: return "\x1b[35m";  // magenta
    case Mark::kFiller: return "\x1b[34m";   // blue
    case Mark::kUnused: return "\x1b[2m";    // dim
    case Mark::kNone: break;
  }
  return "";
}

// Two characters that name an output: DE, VO, or the number of MUSnn.
void OutputCode(const char* name, char* code) {
  const size_t length = std::strlen(name);
  if (length == 5 && std::strncmp(name, "MUS", 3) == 0) {
    code[0] = name[3];
    code[1] = name[4];
  } else {
    code[0] = name[0];
    code[1] = length > 1 ? name[1] : ' ';
  }
}

// One line of the map, printed without the spaces it ends in.
class Line {
 public:
  template <typename... Args>
  void Add(const char* format, Args... args) {
    const int written = std::snprintf(text_ + used_, sizeof text_ - used_, format, args...);
    if (written > 0) used_ += static_cast<size_t>(written);
    if (used_ >= sizeof text_) used_ = sizeof text_ - 1;
  }
  void Add(const char* text) { Add("%s", text); }
  void Print() {
    while (used_ > 0 && text_[used_ - 1] == ' ') --used_;
    text_[used_] = '\0';
    std::puts(text_);
  }

 private:
  char text_[1024] = {};
  size_t used_ = 0;
};

// A sector of an output that is only filler is marked as such, unless
// something worse is to be said of it.
Mark MarkOf(const SalvagedSlot& slot, bool filler) {
  switch (slot.problem) {
    case SlotProblem::kNone:
      return slot.flags != 0 ? Mark::kFlagged : filler ? Mark::kFiller : Mark::kGood;
    case SlotProblem::kShortData: return Mark::kShort;
    case SlotProblem::kCutOff: return Mark::kCutOff;
    default: return Mark::kMissing;
  }
}

}  // namespace

void PrintMapReport(const DiskReport& report, bool colour) {
  PrintFileLine(report);
  if (!report.showsOutputs) {
    PrintWriteNothing(report.verdict, false);
    return;
  }
  const PlanSalvage& salvage = report.salvage;

  std::printf("\nmap of image %d: the tracks quorlin reads\n", static_cast<int>(report.image));
  Line header;
  header.Add("track   C   H  R");
  for (int32_t r = kPlanFirstSector; r <= kPlanLastSector; ++r)
    header.Add("%3d ", static_cast<int>(r));
  header.Print();

  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    if (!report.planTrack[track]) continue;
    Cell cells[kColumns];
    const int32_t entry = report.trackEntryOf[track];
    const quorlin::SectorRecordHeader* records =
        entry >= 0 ? report.tracks[entry].records : nullptr;
    const int32_t count = entry >= 0 ? report.tracks[entry].recordCount : 0;
    int32_t outside = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t r = records[i].Id().r;
      if (r < kPlanFirstSector || r > kPlanLastSector) {
        ++outside;
      } else {
        cells[r - kPlanFirstSector].mark = Mark::kUnused;
        std::memcpy(cells[r - kPlanFirstSector].code, "--", 2);
      }
    }
    for (const SalvagedOutput& output : salvage.outputs) {
      for (int32_t i = 0; i < output.slotCount; ++i) {
        const SalvagedSlot& slot = salvage.SlotsOf(output)[i];
        if (slot.track != track || slot.id.r < kPlanFirstSector || slot.id.r > kPlanLastSector) {
          continue;
        }
        Cell& cell = cells[slot.id.r - kPlanFirstSector];
        OutputCode(output.cut->name, cell.code);
        cell.mark = MarkOf(slot, output.filler);
      }
    }
    Line row;
    row.Add("%5d %3d %3d   ", static_cast<int>(track),
            static_cast<int>(quorlin::D88Image::TrackCylinder(track)),
            static_cast<int>(quorlin::D88Image::TrackHead(track)));
    for (const Cell& cell : cells) {
      if (colour && cell.mark != Mark::kNone) {
        row.Add(" %s%s%c\x1b[0m", MarkColour(cell.mark), cell.code, MarkChar(cell.mark));
      } else {
        row.Add(" %s%c", cell.code, MarkChar(cell.mark));
      }
    }
    if (outside > 0) {
      row.Add("  +%d outside R %d-%d", static_cast<int>(outside),
              static_cast<int>(kPlanFirstSector), static_cast<int>(kPlanLastSector));
    }
    row.Print();
  }

  // The legend's marks look as the cells do.
  struct LegendLine {
    const char* mark;
    Mark colour;
    const char* text;
  };
  static const LegendLine kLegend[] = {
      {"DE", Mark::kGood, "DE DEMO, VO VOICE, 00-21 MUS00-MUS21: the output a sector feeds"},
      {"--", Mark::kUnused, "a sector present on the disk that no output uses"},
      {"..", Mark::kNone, "an R that no record of the track carries and no output uses"},
      {"? ", Mark::kMissing,
       "missing: track absent or past the end of the file, or ID not on the track"},
      {"< ", Mark::kShort, "shorter than 256 bytes"},
      {"~ ", Mark::kCutOff, "cut off by the end of the file"},
      {"! ", Mark::kFlagged,
       "flagged by the dump: read error status, deleted data or single density"},
      {"= ", Mark::kFiller, "filler: every byte found of its output has one value"},
  };
  std::putchar('\n');
  for (const LegendLine& line : kLegend) {
    // The first line names the codes itself; the others follow their mark.
    const char* text = line.text;
    if (line.colour == Mark::kGood) text += 3;
    if (colour && line.colour != Mark::kNone) {
      std::printf("%s%s\x1b[0m %s\n", MarkColour(line.colour), line.mark, text);
    } else {
      std::printf("%s %s\n", line.mark, text);
    }
  }
  PrintWriteNothing(report.verdict, false);
}

}  // namespace quorlin
