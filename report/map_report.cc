/*
 * Prints the disk as a grid, one row per planned track and one column per R, then a legend. Each
 * row is built in layers: cells start as absent, the track's records turn them into unused, and
 * the salvaged slots then overwrite those with an output's code and mark. A row is collected in a
 * fixed buffer and printed at once, which lets trailing spaces be dropped. For a merge, the
 * heading, the source of the marks, the legend's length and the closing summary differ.
 */
#include <cstdio>
#include <cstring>

#include "extract/plan.h"
#include "info/merge_report.h"
#include "report/map_marks.h"
#include "report/printers.h"
#include "report/report_out.h"
#include "report/words_room.h"

namespace quorlin {

namespace {

constexpr int32_t kColumns = kPlanLastSector - kPlanFirstSector + 1;

struct Cell {
  char code[3] = {'.', '.', '\0'};  // no record carries the R, no output uses it
  Mark mark = Mark::kNone;
};

// One line of the map, printed without the spaces it ends in.
class Line {
 public:
  template <typename... Args>
  void Add(const char* format, Args... args) {
    // snprintf returns the length the whole text would have had, so a cut text can push used_ past
    // the buffer; the clamp below sets it back to the terminator's place, and later additions then
    // have no room.
    const int written = std::snprintf(text_ + used_, sizeof text_ - used_, format, args...);
    if (written > 0) used_ += static_cast<size_t>(written);
    if (used_ >= sizeof text_) used_ = sizeof text_ - 1;
  }
  // Goes through "%s" so that a percent sign in the text is printed and not read as a format.
  void Add(const char* text) { Add("%s", text); }
  void Print() {
    while (used_ > 0 && text_[used_ - 1] == ' ') --used_;
    text_[used_] = '\0';
    ReportPrintf("%s\n", text_);
  }

 private:
  // A coloured cell can take 15 bytes for its 4 visible characters: a space, 7 of colour, 2 of
  // code, the sign and 4 of reset.
  char text_[1024] = {};
  size_t used_ = 0;
};

}  // namespace

void PrintMapReport(const DiskReport& report, bool colour) {
  const MergeReport* merge = report.merge;
  if (merge != nullptr) {
    PrintMergeHeading(report);
  } else {
    PrintFileLine(report);
  }
  if (!report.showsOutputs) {
    PrintWriteNothing(report.verdict, false);
    return;
  }
  const PlanSalvage& salvage = report.salvage;

  if (merge != nullptr) {
    ReportPutChar('\n');
    PrintWords(TextId::kMapOfMerge);
    ReportPutChar('\n');
  } else {
    ReportPutChar('\n');
    PrintWords(TextId::kMapOfImage, {report.image, DiskNameArg(report.images[report.image])});
    ReportPutChar('\n');
  }
  // The track column as wide as its heading in the language in use
  // ("track", "トラック"), the other columns under theirs.
  const char* trackHeading = Words(TextId::kMapHeading);
  const size_t headingWidth = DisplayWidth(trackHeading);
  const int trackWidth = headingWidth > 5 ? static_cast<int>(headingWidth) : 5;
  Line header;
  // The padding is an empty string of the missing width, because printf counts bytes and would
  // misjudge a heading of multi-byte characters.
  header.Add("%*s%s   C   H  R", trackWidth - static_cast<int>(headingWidth), "", trackHeading);
  // Four characters per column, as in a cell: a space, two of code and the sign.
  for (int32_t r = kPlanFirstSector; r <= kPlanLastSector; ++r)
    header.Add("%3d ", static_cast<int>(r));
  header.Print();

  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    if (!report.planTrack[track]) continue;
    Cell cells[kColumns];
    const int32_t entry = report.trackEntryOf[track];
    const int32_t count = entry >= 0 ? report.tracks[entry].recordCount : 0;
    int32_t outside = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t r = report.tracks[entry].Record(i).Id().r;
      if (r < kPlanFirstSector || r > kPlanLastSector) {
        ++outside;
      } else {
        // A record alone proves only that the sector exists; "--" stays unless a slot below claims
        // the cell.
        cells[r - kPlanFirstSector].mark = Mark::kUnused;
        std::memcpy(cells[r - kPlanFirstSector].code, "--", 2);
      }
    }
    for (const SalvagedOutput& output : salvage.outputs) {
      for (int32_t i = 0; i < output.slotCount; ++i) {
        // Must stay a reference: the index into the merge's labels is worked out below from the
        // slot's address within salvage.slots.
        const SalvagedSlot& slot = salvage.SlotsOf(output)[i];
        if (slot.track != track || slot.id.r < kPlanFirstSector || slot.id.r > kPlanLastSector) {
          continue;
        }
        Cell& cell = cells[slot.id.r - kPlanFirstSector];
        // If two slots name the same track and R, the later output's code and mark remain.
        OutputCode(output.cut->name, cell.code);
        const int32_t at = static_cast<int32_t>(&slot - salvage.slots);
        cell.mark = merge != nullptr ? MergedMarkOf(slot, output.filler, merge->merged.labels[at])
                                     : MarkOf(slot, output.filler);
      }
    }
    Line row;
    row.Add("%*d %3d %3d   ", trackWidth, static_cast<int>(track),
            static_cast<int>(quorlin::D88Image::TrackCylinder(track)),
            static_cast<int>(quorlin::D88Image::TrackHead(track)));
    for (const Cell& cell : cells) {
      if (colour && cell.mark != Mark::kNone) {
        row.Add(" %s%s%c\x1b[0m", LookOf(cell.mark).colour, cell.code, LookOf(cell.mark).sign);
      } else {
        row.Add(" %s%c", cell.code, LookOf(cell.mark).sign);
      }
    }
    if (outside > 0) {
      char text[kWordsRoom];
      WordsInto(text, sizeof text, TextId::kMapOutside,
                {outside, int32_t{kPlanFirstSector}, int32_t{kPlanLastSector}});
      row.Add(text);
    }
    row.Print();
  }

  // The legend's marks look as the cells do.
  ReportPutChar('\n');
  // The four marks that only a merge can yield stand last in the table, so a single file's legend
  // simply stops before them.
  const int32_t looks = merge != nullptr ? kAllMarks : kSingleFileMarks;
  for (int32_t m = 0; m < looks; ++m) {
    const MarkLook& look = kMarkLooks[m];
    // The first line names the codes itself; the others follow their mark.
    const char* text = Words(look.legend);
    // Skips three bytes, the room of the two-character sample and the space that the print below
    // puts in front again; the text must be at least that long in each language.
    if (look.mark == Mark::kGood) text += 3;
    if (colour && look.mark != Mark::kNone) {
      ReportPrintf("%s%s\x1b[0m %s\n", look.colour, look.sample, text);
    } else {
      ReportPrintf("%s %s\n", look.sample, text);
    }
  }
  if (merge != nullptr) {
    ReportPutChar('\n');
    PrintMergeSummary(report);
  }
  PrintWriteNothing(report.verdict, false);
}

}  // namespace quorlin
