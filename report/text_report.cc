#include <cstdio>
#include <cstring>

#include "d88/sector_marks.h"
#include "report/outside_bytes.h"
#include "report/printers.h"
#include "report/verdict_words.h"

namespace {

// Where notes start, under the columns they are about.
constexpr int kNoteIndent = 24;

void PrintNote(const char* text) { std::printf("%*s! %s\n", kNoteIndent, "", text); }

void PrintNote(const NoteText& note) { PrintNote(note.text); }

// The R numbers of the records in disk order with their N: compactly when
// they run 1 to 16 with one N.
void PrintRecords(const quorlin::SectorRecordHeader* records, int32_t count) {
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

void PrintImages(const DiskReport& report) {
  std::printf("images: %d\n", static_cast<int>(report.imageCount));
  if (report.imageCount == 0) return;
  std::printf("\nimage     offset       size  media     name\n");
  for (int32_t index = 0; index < report.imageCount; ++index) {
    const ImageEntry& image = report.images[index];
    if (image.headerUnread) {
      std::printf("%5d %10lld  its header cannot be read\n", static_cast<int>(index),
                  static_cast<long long>(image.offset));
      continue;
    }
    char media[16];
    std::snprintf(media, sizeof media, "0x%02X %s", static_cast<unsigned>(image.mediaType),
                  quorlin::d88::MediaName(image.mediaType));
    std::printf("%5d %10lld %10d  %-8s  ", static_cast<int>(index),
                static_cast<long long>(image.offset), static_cast<int>(image.size), media);
    PrintQuoted(image.name, false);
    std::putchar('\n');
    if (image.hasNote) PrintNote(image.note);
  }
  if (report.unreadHeader >= 0) {
    std::printf("%*s! image %d: its header cannot be read; no image after it is looked for\n",
                kNoteIndent, "", static_cast<int>(report.unreadHeader));
  }
}

void PrintTracks(const DiskReport& report) {
  std::printf("\ntracks of image %d:\ntrack   C   H  records  IDs in disk order\n",
              static_cast<int>(report.image));
  for (int32_t i = 0; i < report.trackCount; ++i) {
    const TrackEntry& track = report.tracks[i];
    if (track.pastEnd) {
      std::printf("%5d %3d %3d %8d  starts past the end of the file (offset %lld of %lld)\n",
                  static_cast<int>(track.track), static_cast<int>(track.c),
                  static_cast<int>(track.h), 0, static_cast<long long>(track.start),
                  static_cast<long long>(report.fileSize));
      continue;
    }
    std::printf("%5d %3d %3d %8d  ", static_cast<int>(track.track), static_cast<int>(track.c),
                static_cast<int>(track.h), static_cast<int>(track.recordCount));
    PrintRecords(track.records, track.recordCount);
    for (int32_t n = 0; n < track.noteCount; ++n) PrintNote(track.notes[n].note);
  }
  if (report.hasFileNote) PrintNote(report.fileNote);
}

void PrintOutputs(const DiskReport& report) {
  std::printf("\nquorlin outputs from image %d:\noutput   bytes  found\n",
              static_cast<int>(report.image));
  for (const OutputEntry& entry : report.outputs) {
    const PlannedCut& cut = *entry.output->cut;
    std::printf("%-6s %7d %6d  ", cut.name, static_cast<int>(cut.length),
                static_cast<int>(entry.output->found));
    if (entry.complete) {
      std::printf("complete\n");
    } else {
      const int lacking = static_cast<int>(cut.length - entry.output->found);
      std::printf("lacks %d %s\n", lacking, lacking == 1 ? "byte" : "bytes");
    }
    for (int32_t n = 0; n < entry.noteCount; ++n) {
      if (entry.notes[n].kind == OutputNoteKind::kFiller) {
        char filler[kVerdictTextSize];
        FillerText(*entry.output, filler, sizeof filler);
        PrintNote(filler);
      } else {
        PrintNote(entry.notes[n].note);
      }
    }
  }
  char summary[kVerdictTextSize];
  SummaryText(report.verdict, summary, sizeof summary);
  std::printf("%s\n", summary);
}

// How many outputs each image of the file holds data for.
void PrintImageCounts(const DiskReport& report) {
  if (report.imageCount < 2) return;
  std::printf("\noutputs complete and holding data, by image:\nimage  outputs\n");
  for (int32_t index = 0; index < report.imageCount; ++index) {
    std::printf("%5d  %7d\n", static_cast<int>(index),
                static_cast<int>(report.images[index].outputsWithData));
  }
}

}  // namespace

void PrintQuoted(const char* text, bool keepHigh) {
  std::putchar('"');
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t left = std::strlen(text);
  while (left > 0) {
    char form[kLongestShownUnit];
    size_t formLength = 0;
    const size_t used =
        ShowUnit(p, left, keepHigh ? Shown::kTerminal : Shown::kAscii, true, form, &formLength);
    std::fwrite(form, 1, formLength, stdout);
    p += used;
    left -= used;
  }
  std::putchar('"');
}

void PrintTextReport(const DiskReport& report) {
  std::printf("file: ");
  PrintQuoted(report.path, true);
  std::putchar('\n');
  PrintImages(report);
  if (report.imageSelected) PrintTracks(report);
  if (ShowsOutputs(report.verdict)) PrintOutputs(report);
  PrintWriteNothing(report.verdict, ShowsOutputs(report.verdict));
  if (ShowsOutputs(report.verdict)) PrintImageCounts(report);
}

void PrintWriteNothing(const RunVerdict& verdict, bool afterOutputs) {
  if (verdict.nothing == NothingWritten::kNo) return;
  char why[kVerdictTextSize];
  WhyNothingText(verdict, why, sizeof why);
  std::printf("%squorlin would write nothing: %s\n", afterOutputs ? "" : "\n", why);
}
