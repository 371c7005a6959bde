// The three ways d88info prints its report, each reading only the model.
#ifndef QUORLIN_REPORT_PRINTERS_H_
#define QUORLIN_REPORT_PRINTERS_H_

#include <cstdint>
#include <cstdio>

#include "info/disk_report.h"
#include "report/catalogue.h"
#include "report/note_words.h"

namespace quorlin {

/// The most a report prints for each byte of its input, and beyond: the
/// plain report and the map, then the JSON. A single file's report keeps
/// within them by what it lists; a merge's leaves out each dump's images
/// and tracks (saying so) where they would pass them.
inline constexpr int64_t kReportBytesPerInputByte = 4;
inline constexpr int64_t kReportSlack = 512 << 10;
inline constexpr int64_t kJsonBytesPerInputByte = 16;
inline constexpr int64_t kJsonSlack = 1 << 20;

/// The plain report on standard output, the answer first: the file, its
/// images, what quorlin would find for each output and the summary (or that
/// it would write nothing), for a file of several images how many outputs
/// each holds data for, then the tracks of the image used with notes on
/// anything odd. Consecutive tracks that list the same R and N, draw no note
/// and list nothing of a lower track's share one line of ranges.
void PrintTextReport(const DiskReport& report);

/// "quorlin would write nothing: WHY" when `verdict` says so, after an
/// empty line unless it follows the outputs.
void PrintWriteNothing(const RunVerdict& verdict, bool afterOutputs);

/// The map on standard output: the file, then one row per track quorlin
/// reads, one column per R of the plan's range, each cell naming the output
/// its sector feeds and marking what is missing, short, cut off or flagged;
/// a legend. With `colour`, cells and legend marks are coloured as well;
/// the text says the same without it.
void PrintMapReport(const DiskReport& report, bool colour);

/// An image's disk name between quotes: decoded, where it decodes as code
/// page 932 to text without controls, else its bytes as Shown::kAscii says.
void PrintDiskName(const ImageEntry& image);

/// Of a merge, the opening lines of the report and the map: the dumps, by
/// index; and after the outputs, the count of sectors by label and the
/// tracks to read again.
void PrintMergeHeading(const DiskReport& report);
void PrintMergeSummary(const DiskReport& report);

/// The opening line of the plain report and the map: `file: "PATH"`.
void PrintFileLine(const DiskReport& report);

/// Of a dump of another format: the line on its format, then a "decode:"
/// line for each note on how its decode went.
void PrintSourceLines(const formats::DecodedDump& dump);

/// The whole model as one JSON document (UTF-8) on standard output, its
/// texts English (what scripts read) unless `inLanguageInUse`.
/// `out` is standard output for d88info; the page hands it a stream in
/// memory and takes the document from there, with its texts in the page's
/// language.
void PrintJsonReport(const DiskReport& report, std::FILE* out = stdout,
                     bool inLanguageInUse = false);

/// Writes `text` between quotes with the quote and backslash escaped, as
/// Shown::kTerminal says with `keepHigh` (a path), else Shown::kAscii (a
/// disk name), so that no file can send control bytes to the terminal.
void PrintQuoted(const char* text, bool keepHigh);

/// Writes the text of `id` with `args` put in, each path among them and
/// each name shown only in ASCII as PrintQuoted writes it.
void PrintWords(TextId id, TextArgs args = {});

/// A disk name as PrintDiskName shows it, as an argument of PrintWords.
TextArg DiskNameArg(const ImageEntry& image);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_PRINTERS_H_
