// What d88info --scan prints: a line for each image of each file, the
// answer at the end, and the JSON Lines of --json.
#ifndef QUORLIN_REPORT_SCAN_LINES_H_
#define QUORLIN_REPORT_SCAN_LINES_H_

#include <cstdint>
#include <cstdio>

#include "extract/growing.h"
#include "info/scan.h"

namespace quorlin {

/// The lines of `file`, appended to `text`: "cannot open FILE as a D88
/// file: REASON", "FILE: no disk image in the file", or for each image
/// "FILE: image N: WORDS", WORDS d88info's summary and what quorlin would
/// do, then " (quorlin would cut it)" where it would; a failed read's line
/// in place of the line of the image it concerns. Paths as lines show
/// them, every byte beyond ASCII escaped too with `asciiOnly`.
void ScanLinesText(const ScannedFile& file, bool asciiOnly, TextBuffer* text);

/// The line for a folder a scan could not list: "cannot read the folder
/// PATH: REASON".
void UnlistedFolderText(const char* path, quorlin::SystemError error, bool asciiOnly,
                        TextBuffer* text);

/// The JSON line for a folder a scan could not list, appended to `text`:
/// format, folder (its path, as a file's is written) and openFailure.
void UnlistedFolderJsonText(const char* path, quorlin::SystemError error, TextBuffer* text);

/// One image quorlin would cut, for the answer.
struct CutImage {
  const char* path;
  int32_t image;
  int32_t incomplete;  ///< outputs that would be short
};

/// What a scan's answer counts.
struct ScanCounts {
  int32_t files = 0;  ///< files read or tried
  int32_t images = 0;
  int32_t unreadFiles = 0;    ///< files that could not be opened or read whole
  int32_t unreadFolders = 0;  ///< folders that could not be listed
};

/// The answer at the end: "scanned F files, I images; quorlin would cut:
/// FILE image N (complete), FILE image M (3 of 24 outputs incomplete)"
/// with the complete ones first, or "...; quorlin would cut none of them";
/// then "K files could not be read" when K > 0, and "K folders could not
/// be read" when K > 0, a line each. Paths as ScanLinesText shows them with
/// `asciiOnly`.
void PrintScanAnswer(const ScanCounts& counts, const CutImage* cuts, int32_t cutCount,
                     bool asciiOnly);

/// The progress line of a long scan, appended to `text`: "F of T files, C
/// that quorlin would cut".
void AppendScanProgress(int32_t done, int32_t total, int32_t cut, TextBuffer* text);

/// The text written for a scan on standard output, whole: lines in the
/// locale's character set, JSON (`json`) as its UTF-8.
void PrintScanText(const TextBuffer& text, bool json);

/// `file` as one line of JSON, appended to `text`: format, file, images
/// (each with image, the members of d88info's quorlin object and cut), or
/// openFailure, and readFailure.
void ScanJsonText(const ScannedFile& file, TextBuffer* text, bool inLanguageInUse = false);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_SCAN_LINES_H_
