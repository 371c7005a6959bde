#include <algorithm>
#include <cstdio>
#include <cstring>

#include "d88/sector_marks.h"
#include "extract/growing.h"
#include "info/merge_report.h"
#include "platform/files.h"
#include "report/merge_words.h"
#include "report/outside_bytes.h"
#include "report/printers.h"
#include "report/report_out.h"
#include "report/sector_words.h"
#include "report/source_words.h"
#include "report/verdict_words.h"
#include "report/words_room.h"

namespace quorlin {

namespace {

// Where notes start, under the columns they are about.
constexpr int kNoteIndent = 24;

void PrintNote(const char* text) { ReportPrintf("%*s! %s\n", kNoteIndent, "", text); }

// "1st", "2nd", "3rd", "4th", ... "11th", "12th", "13th", "21st".
void OrdinalText(int32_t number, char* text, size_t size) {
  const int32_t lastTwo = number % 100;
  const int32_t last = number % 10;
  TextId form = TextId::kOrdinalTh;
  if (lastTwo < 11 || lastTwo > 13) {
    if (last == 1) form = TextId::kOrdinalSt;
    if (last == 2) form = TextId::kOrdinalNd;
    if (last == 3) form = TextId::kOrdinalRd;
  }
  WordsInto(text, size, form, {number});
}

// The R numbers of the track's own records in disk order with their N:
// compactly when they run 1 to 16 with one N. Records a lower track lists
// are only counted, with where that listing has the first of them.
void PrintRecords(const TrackEntry& track) {
  auto idOf = [&track](int32_t i) { return track.Record(i).Id(); };
  const int32_t count = track.recordCount;
  int32_t own = 0;
  int32_t firstOwn = -1;
  bool oneN = true;
  bool standard = true;
  for (int32_t i = 0; i < count; ++i) {
    if (track.Shared(i)) continue;
    if (firstOwn < 0) firstOwn = i;
    oneN &= idOf(i).n == idOf(firstOwn).n;
    standard &= idOf(i).r == own + 1;
    ++own;
  }
  standard &= own == 16;
  if (own > 0 && oneN && standard) {
    ReportPrintf("R 1-16, N %d", static_cast<int>(idOf(firstOwn).n));
  } else if (own > 0 && oneN) {
    ReportPrintf("R");
    for (int32_t i = 0; i < count; ++i) {
      if (!track.Shared(i)) ReportPrintf(" %d", static_cast<int>(idOf(i).r));
    }
    ReportPrintf(", N %d", static_cast<int>(idOf(firstOwn).n));
  } else if (own > 0) {
    ReportPrintf("R/N");
    for (int32_t i = 0; i < count; ++i) {
      if (track.Shared(i)) continue;
      ReportPrintf(" %d/%d", static_cast<int>(idOf(i).r), static_cast<int>(idOf(i).n));
    }
  }
  if (track.sharedCount > 0) {
    char ordinal[32];
    OrdinalText(track.sharedIndex + 1, ordinal, sizeof ordinal);
    const bool one = track.sharedCount == 1;
    if (own > 0 && one) {
      PrintWords(TextId::kSharedRecordAlso, {track.sharedTrack, ordinal});
    } else if (own > 0) {
      PrintWords(TextId::kSharedRecordsAlso, {track.sharedCount, track.sharedTrack, ordinal});
    } else if (one) {
      PrintWords(TextId::kSharedRecordOnly, {track.sharedTrack, ordinal});
    } else {
      PrintWords(TextId::kSharedRecordsOnly, {track.sharedCount, track.sharedTrack, ordinal});
    }
  }
  ReportPutChar('\n');
}

void PrintImages(const DiskReport& report) {
  PrintWords(TextId::kReportImages, {report.imageCount});
  ReportPutChar('\n');
  if (report.imageCount == 0) return;
  ReportPutChar('\n');
  PrintWords(TextId::kReportImagesHeading);
  ReportPutChar('\n');
  for (int32_t index = 0; index < report.imageCount; ++index) {
    const ImageEntry& image = report.images[index];
    if (image.headerUnread) {
      ReportPrintf("%5d %10lld  ", static_cast<int>(index), static_cast<long long>(image.offset));
      PrintWords(TextId::kHeaderCannotBeRead);
      ReportPutChar('\n');
      continue;
    }
    char media[16];
    std::snprintf(media, sizeof media, "0x%02X %s", static_cast<unsigned>(image.mediaType),
                  quorlin::d88::MediaName(image.mediaType));
    ReportPrintf("%5d %10lld %10d  %-8s  ", static_cast<int>(index),
                 static_cast<long long>(image.offset), static_cast<int>(image.size), media);
    PrintDiskName(image);
    ReportPutChar('\n');
    if (image.note != ImageNoteKind::kNone) {
      char text[kWordsRoom];
      ImageNoteText(index, image, text, sizeof text);
      PrintNote(text);
    }
  }
  if (report.unreadHeader >= 0) {
    char text[kWordsRoom];
    WordsInto(text, sizeof text, TextId::kUnreadHeaderNote, {report.unreadHeader});
    PrintNote(text);
  }
}

// A track that can share a line with its neighbours: one whose listing is
// all its own and draws no note.
bool Collapsible(const TrackEntry& track) {
  return !track.pastEnd && track.sharedCount == 0 && track.noteCount == 0;
}

// Whether two collapsible tracks list the same R and N in the same order.
bool SameListing(const TrackEntry& a, const TrackEntry& b) {
  if (a.recordCount != b.recordCount) return false;
  for (int32_t i = 0; i < a.recordCount; ++i) {
    const quorlin::SectorId x = a.Record(i).Id();
    const quorlin::SectorId y = b.Record(i).Id();
    if (x.r != y.r || x.n != y.n) return false;
  }
  return true;
}

// "LOW" or "LOW-HIGH", right-aligned in `width` columns.
void PrintRange(int32_t low, int32_t high, int width) {
  char text[24];
  if (low == high) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(low));
  } else {
    std::snprintf(text, sizeof text, "%d-%d", static_cast<int>(low), static_cast<int>(high));
  }
  ReportPrintf("%*s", width, text);
}

// The track, C and H columns of tracks `first` to `last` of the report.
void PrintTrackColumns(const DiskReport& report, int32_t first, int32_t last) {
  const TrackEntry& low = report.tracks[first];
  const TrackEntry& high = report.tracks[last];
  int32_t lowH = low.h;
  int32_t highH = low.h;
  for (int32_t i = first; i <= last; ++i) {
    lowH = std::min(lowH, report.tracks[i].h);
    highH = std::max(highH, report.tracks[i].h);
  }
  PrintRange(low.track, high.track, 6);
  ReportPutChar(' ');
  PrintRange(low.c, high.c, 6);
  ReportPutChar(' ');
  PrintRange(lowH, highH, 4);
}

// Of a bit-cell or flux file: how each track was read, and the sectors no
// revolution read cleanly.
void PrintTracksRead(const formats::DecodedDump& dump) {
  const bool flux = dump.format == formats::DumpFormat::kScp;
  if (!flux && dump.format != formats::DumpFormat::kHfe &&
      dump.format != formats::DumpFormat::kHfeV3) {
    return;
  }
  const formats::DecodedDisk& disk = dump.disk;
  ReportPutChar('\n');
  PrintWords(TextId::kReportTracksRead);
  ReportPutChar('\n');
  // Each column as wide as its heading in the language in use, and at
  // least as its widest value; the values right-aligned under it but the
  // encoding's.
  const TextId headings[] = {TextId::kSourceTrackColumn,   TextId::kSourceEncodingColumn,
                             TextId::kSourceRateColumn,    TextId::kSourceSectorsColumn,
                             TextId::kSourceCrcColumn,     TextId::kSourceRevolutionsColumn,
                             TextId::kSourceAgreeingColumn};
  const int columns = flux ? 7 : 5;
  int widths[7];
  for (int c = 0; c < columns; ++c) {
    const int heading = static_cast<int>(DisplayWidth(Words(headings[c])));
    widths[c] = heading > 5 ? heading : 5;
  }
  for (int c = 0; c < columns; ++c) {
    const char* heading = Words(headings[c]);
    const int pad = widths[c] - static_cast<int>(DisplayWidth(heading));
    // Right-aligned as its values, but the encoding's, left-aligned.
    if (c == 1) {
      ReportPrintf("  %s%*s", heading, pad, "");
    } else {
      ReportPrintf("%s%*s%s", c == 0 ? " " : "  ", pad, "", heading);
    }
  }
  ReportPutChar('\n');
  for (int32_t track = 0; track < formats::kTrackCount; ++track) {
    const formats::TrackSource source = disk.Source(track);
    if (!source.read) continue;
    const TrackTally tally = TallyTrack(disk, track);
    ReportPrintf(" %*d  %-*s  %*d  %*d  %*d", widths[0], static_cast<int>(track), widths[1],
                 source.encoding == formats::Encoding::kFm ? "FM" : "MFM", widths[2],
                 static_cast<int>(source.kbitRate), widths[3], static_cast<int>(tally.sectors),
                 widths[4], static_cast<int>(tally.crcFailures));
    if (flux) {
      ReportPrintf("  %*d  %*d", widths[5], static_cast<int>(source.revolutions), widths[6],
                   static_cast<int>(source.agreeing));
    }
    ReportPutChar('\n');
  }
  char text[kWordsRoom];
  for (int32_t i = 0; i < disk.RecordCount(); ++i) {
    if (disk.RecordSector(i).copies == 0) continue;
    FlaggedSectorText(disk, i, text, sizeof text);
    ReportPrintf("%s\n", text);
  }
}

void PrintTracks(const DiskReport& report) {
  ReportPutChar('\n');
  PrintWords(TextId::kReportTracksOf, {report.image});
  ReportPutChar('\n');
  PrintWords(TextId::kReportTracksHeading);
  ReportPutChar('\n');
  for (int32_t i = 0; i < report.trackCount; ++i) {
    const TrackEntry& track = report.tracks[i];
    if (track.pastEnd) {
      PrintTrackColumns(report, i, i);
      ReportPrintf(" %8d  ", 0);
      PrintWords(TextId::kTrackPastEnd, {track.start, report.fileSize});
      ReportPutChar('\n');
      continue;
    }
    // Tracks of consecutive indices that list the same IDs share one line.
    int32_t last = i;
    while (Collapsible(track) && last + 1 < report.trackCount &&
           report.tracks[last + 1].track == report.tracks[last].track + 1 &&
           Collapsible(report.tracks[last + 1]) && SameListing(track, report.tracks[last + 1])) {
      ++last;
    }
    PrintTrackColumns(report, i, last);
    ReportPrintf(" %8d  ", static_cast<int>(track.recordCount));
    PrintRecords(track);
    i = last;
    for (int32_t n = 0; n < track.noteCount; ++n) {
      char text[kWordsRoom];
      TrackNoteText(track.notes[n], text, sizeof text);
      PrintNote(text);
    }
  }
  if (report.pastSizeTrack >= 0) {
    char text[kWordsRoom];
    FileNoteText(report, text, sizeof text);
    PrintNote(text);
  }
}

// The filler notes that differ only in the output's length, said once for
// all their outputs: a group for each byte value that two or more
// complete outputs of filler have, numbered from 1 in the order of their
// first output; 0 for an output in none.
struct FillerGroups {
  int32_t of[kPlanOutputCount] = {};
  int32_t count = 0;
  uint8_t value[kPlanOutputCount] = {};
};

FillerGroups GroupFiller(const DiskReport& report) {
  FillerGroups groups;
  int32_t members[256] = {};
  for (const OutputEntry& entry : report.outputs) {
    if (entry.output->filler && entry.output->Complete()) ++members[entry.output->fillerValue];
  }
  int32_t numberOf[256] = {};
  for (int32_t i = 0; i < kPlanOutputCount; ++i) {
    const SalvagedOutput& output = *report.outputs[i].output;
    if (!output.filler || !output.Complete() || members[output.fillerValue] < 2) continue;
    int32_t& number = numberOf[output.fillerValue];
    if (number == 0) {
      number = ++groups.count;
      groups.value[number - 1] = static_cast<uint8_t>(output.fillerValue);
    }
    groups.of[i] = number;
  }
  return groups;
}

// The names of group `number`'s outputs, in plan order, a run of three or
// more music blocks one after another as its first and last:
// "DEMO, VOICE, MUS00-MUS19, MUS21".
void GroupNames(const DiskReport& report, const FillerGroups& groups, int32_t number,
                TextBuffer* names) {
  for (int32_t i = 0; i < kPlanOutputCount; ++i) {
    if (groups.of[i] != number) continue;
    const char* name = report.outputs[i].output->cut->name;
    int32_t last = i;
    const auto music = [&](int32_t k) {
      return std::strncmp(report.outputs[k].output->cut->name, "MUS", 3) == 0;
    };
    while (music(i) && last + 1 < kPlanOutputCount && groups.of[last + 1] == number &&
           music(last + 1)) {
      ++last;
    }
    if (names->Size() > 0) AppendText(names, Words(TextId::kItemSeparator));
    if (last - i >= 2) {
      AppendText(names, name);
      names->Push('-');
      AppendText(names, report.outputs[last].output->cut->name);
      i = last;
    } else {
      AppendText(names, name);
    }
  }
  names->Push('\0');
}

// Whether the note is left out of the plain report: a merge's runs of
// sectors good in the first dump, the usual case (counted in the summary
// and kept in the JSON).
bool LeftOut(const DiskReport& report, const OutputEntry& entry, const OutputNote& note) {
  if (note.kind != NoteKind::kLabel || report.merge == nullptr) return false;
  const int32_t at = entry.output->firstSlot + note.firstSlot;
  return report.merge->merged.labels[at] == MergeLabel::kGoodInFirst;
}

void PrintOutputs(const DiskReport& report) {
  if (report.merge != nullptr) {
    ReportPutChar('\n');
    PrintWords(TextId::kReportMergedOutputs, {report.merge->dumpCount});
  } else {
    ReportPutChar('\n');
    PrintWords(TextId::kReportOutputsOf, {report.image});
  }
  ReportPutChar('\n');
  PrintWords(TextId::kReportOutputsHeading);
  ReportPutChar('\n');
  const FillerGroups groups = GroupFiller(report);
  for (int32_t i = 0; i < kPlanOutputCount; ++i) {
    const OutputEntry& entry = report.outputs[i];
    const PlannedCut& cut = *entry.output->cut;
    ReportPrintf("%-6s %7d %6d  ", cut.name, static_cast<int>(cut.length),
                 static_cast<int>(entry.output->found));
    if (entry.complete) {
      PrintWords(TextId::kOutputComplete);
    } else {
      const int32_t lacking = cut.length - entry.output->found;
      PrintWords(lacking == 1 ? TextId::kLacksByte : TextId::kLacksBytes, {lacking});
    }
    // The mark of its group's note, said once below the table.
    if (groups.of[i] > 0) ReportPrintf("  *%d", static_cast<int>(groups.of[i]));
    ReportPutChar('\n');
    for (int32_t n = 0; n < entry.noteCount; ++n) {
      const OutputNote& note = entry.notes[n];
      if (LeftOut(report, entry, note)) continue;
      if (note.kind == NoteKind::kFiller && groups.of[i] > 0) continue;
      char text[kWordsRoom];
      OutputNoteText(report, entry, note, text, sizeof text);
      PrintNote(text);
    }
  }
  for (int32_t number = 1; number <= groups.count; ++number) {
    TextBuffer names;
    GroupNames(report, groups, number, &names);
    ReportPrintf("*%d ", static_cast<int>(number));
    PrintWords(TextId::kFillerGroup, {names.Data(), int32_t{groups.value[number - 1]}});
    ReportPutChar('\n');
  }
}

// The answer first: the summary of the outputs, and what quorlin would
// not do.
void PrintAnswer(const DiskReport& report) {
  ReportPutChar('\n');
  if (report.showsOutputs) {
    char summary[kVerdictTextSize];
    SummaryText(report.verdict, summary, sizeof summary);
    ReportPrintf("%s\n", summary);
    if (report.merge != nullptr) PrintMergeSummary(report);
  }
  if (report.verdict.nothing != NothingWritten::kNo) {
    char why[kVerdictTextSize];
    WhyNothingText(report.verdict, why, sizeof why);
    PrintWords(TextId::kWouldWriteNothing, {why});
    ReportPutChar('\n');
  }
}

// How many outputs each image of the file holds data for.
void PrintImageCounts(const DiskReport& report) {
  if (report.imageCount < 2) return;
  ReportPutChar('\n');
  PrintWords(TextId::kReportImageCounts);
  ReportPutChar('\n');
  PrintWords(TextId::kReportImageCountsHeading);
  ReportPutChar('\n');
  for (int32_t index = 0; index < report.imageCount; ++index) {
    ReportPrintf("%5d  %7d\n", static_cast<int>(index),
                 static_cast<int>(report.images[index].outputsWithData));
  }
}

}  // namespace

void PrintQuoted(const char* text, bool keepHigh) {
  // A terminal that shows only ASCII obeys some bytes beyond it (0x9B).
  keepHigh = keepHigh && !quorlin::platform::TerminalTakesOnlyAscii(stdout);
  ReportPutChar('"');
  ShowEachUnit(
      text, keepHigh ? Shown::kTerminal : Shown::kAscii, true,
      [](void*, const char* form, size_t length) { ReportText(form, length); }, nullptr);
  ReportPutChar('"');
}

TextArg DiskNameArg(const ImageEntry& image) {
  return image.nameDecoded ? AsPath(image.decodedName) : AsAsciiName(image.name);
}

void PrintDiskName(const ImageEntry& image) {
  const TextArg name = DiskNameArg(image);
  PrintQuoted(name.text, name.kind == TextArg::Kind::kPath);
}

void PrintWords(TextId id, TextArgs args) {
  ForEachPart(
      id, args,
      [](void*, const char* bytes, size_t length, const TextArg* arg) {
        if (arg == nullptr || arg->kind == TextArg::Kind::kText) {
          if (arg != nullptr) bytes = arg->text, length = std::strlen(arg->text);
          ReportText(bytes, length);
        } else {
          PrintQuoted(arg->text, arg->kind == TextArg::Kind::kPath);
        }
      },
      nullptr);
}

void PrintFileLine(const DiskReport& report) {
  PrintWords(TextId::kReportFile, {AsPath(report.path)});
  ReportPutChar('\n');
  if (report.decoded != nullptr) PrintSourceLines(*report.decoded);
}

void PrintSourceLines(const formats::DecodedDump& dump) {
  char text[kWordsRoom];
  FormatLineText(dump, text, sizeof text);
  ReportPrintf("%s\n", text);
  ForEachDecodeNote(
      dump,
      [](void*, const char* note) {
        PrintWords(TextId::kReportDecodeNote, {note});
        ReportPutChar('\n');
      },
      nullptr);
}

void PrintMergeHeading(const DiskReport& report) {
  const MergeReport& merge = *report.merge;
  PrintWords(TextId::kReportMergeOf, {merge.dumpCount, report.image});
  ReportPutChar('\n');
  PrintWords(TextId::kReportMergeHeading);
  ReportPutChar('\n');
  for (int32_t k = 0; k < merge.dumpCount; ++k) {
    ReportPrintf("%4d  ", static_cast<int>(k));
    PrintQuoted(merge.paths[k], true);
    if (merge.sameAs[k] >= 0) {
      PrintWords(TextId::kReportSameAsDump, {merge.sameAs[k]});
    }
    ReportPutChar('\n');
  }
}

void PrintMergeSummary(const DiskReport& report) {
  const MergeReport& merge = *report.merge;
  char text[kMergeSummaryRoom > kReadAgainRoom ? kMergeSummaryRoom : kReadAgainRoom];
  MergeSummaryText(merge.labelCounts, merge.dumpCount, text, sizeof text);
  ReportPrintf("%s\n", text);
  ReadAgainText(merge.reread, text, sizeof text);
  if (text[0] != '\0') ReportPrintf("%s\n", text);
}

namespace {

// Dump `k`'s part of the report of a merge: its images and tracks, or
// the line that says they are left out.
void PrintDumpPart(const MergeReport& merge, int32_t k, bool leftOut) {
  const DiskReport& dump = *merge.dumps[k];
  ReportPutChar('\n');
  PrintWords(TextId::kReportDump, {k, AsPath(merge.paths[k])});
  if (leftOut) {
    PrintWords(TextId::kReportDumpLeftOut);
    ReportPutChar('\n');
    return;
  }
  ReportPutChar('\n');
  if (dump.decoded != nullptr) PrintSourceLines(*dump.decoded);
  PrintImages(dump);
  if (dump.imageSelected) PrintTracks(dump);
  if (dump.decoded != nullptr) PrintTracksRead(*dump.decoded);
}

// The report of a merge: the dumps, the merged outputs with how each run
// of sectors was decided, then each dump's own images and tracks but those
// `leftOut` says.
void PrintMergeParts(const DiskReport& report, const bool* leftOut) {
  const MergeReport& merge = *report.merge;
  PrintMergeHeading(report);
  PrintAnswer(report);
  if (report.showsOutputs) PrintOutputs(report);
  for (int32_t k = 0; k < merge.dumpCount; ++k) PrintDumpPart(merge, k, leftOut[k]);
}

// The report of a merge, each dump's images and tracks shown as long as
// the whole stays within the limit its dumps' sizes give it.
void PrintMergeTextReport(const DiskReport& report) {
  const MergeReport& merge = *report.merge;
  bool leftOut[kMaxDumps];
  int64_t extra[kMaxDumps] = {};
  for (int32_t k = 0; k < kMaxDumps; ++k) leftOut[k] = true;
  int64_t base = 0;
  {
    const MeasuredPart whole;
    PrintMergeParts(report, leftOut);
    base = whole.Bytes();
  }
  for (int32_t k = 0; k < merge.dumpCount; ++k) {
    const MeasuredPart shown;
    PrintDumpPart(merge, k, false);
    const int64_t full = shown.Bytes();
    PrintDumpPart(merge, k, true);
    extra[k] = 2 * full - shown.Bytes();
  }
  FitParts(kReportBytesPerInputByte * merge.InputSize() + kReportSlack, base, extra,
           merge.dumpCount, leftOut);
  PrintMergeParts(report, leftOut);
}

}  // namespace

void PrintTextReport(const DiskReport& report) {
  if (report.merge != nullptr) {
    PrintMergeTextReport(report);
    return;
  }
  PrintFileLine(report);
  PrintImages(report);
  PrintAnswer(report);
  if (report.showsOutputs) PrintOutputs(report);
  if (report.showsOutputs) PrintImageCounts(report);
  if (report.imageSelected) PrintTracks(report);
  if (report.decoded != nullptr) PrintTracksRead(*report.decoded);
}

void PrintWriteNothing(const RunVerdict& verdict, bool afterOutputs) {
  if (verdict.nothing == NothingWritten::kNo) return;
  char why[kVerdictTextSize];
  WhyNothingText(verdict, why, sizeof why);
  if (!afterOutputs) ReportPutChar('\n');
  PrintWords(TextId::kWouldWriteNothing, {why});
  ReportPutChar('\n');
}

}  // namespace quorlin
