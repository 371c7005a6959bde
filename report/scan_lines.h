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
/// "FILE: image N: quorlin would cut it: SUMMARY", "FILE: image N: quorlin
/// would write nothing: WHY" (SUMMARY and WHY d88info's words), or, of a
/// file a read of which failed, "FILE: image N: SUMMARY"; a failed read's
/// line in place of the line of the image it concerns. With
/// `wouldCutOnly`, only the images quorlin would cut and the failures.
/// Paths as lines show them, every byte beyond ASCII escaped too with
/// `asciiOnly`.
void ScanLinesText(const ScannedFile& file, bool asciiOnly, bool wouldCutOnly, TextBuffer* text);

/// The line for a folder a scan could not list: "cannot read the folder
/// PATH: REASON".
void UnlistedFolderText(const char* path, quorlin::SystemError error, bool asciiOnly,
                        TextBuffer* text);

/// The JSON line for a folder a scan could not list, appended to `text`:
/// format, folder (its path, as a file's is written) and openFailure.
void UnlistedFolderJsonText(const char* path, quorlin::SystemError error, TextBuffer* text);

/// What a scan's answer counts.
struct ScanCounts {
  int32_t files = 0;  ///< files read or tried
  int32_t images = 0;
  int32_t cutComplete = 0;    ///< images quorlin would cut, complete
  int32_t cutIncomplete = 0;  ///< and with some output incomplete
  int32_t unreadFiles = 0;    ///< files that could not be opened or read whole
  int32_t unreadFolders = 0;  ///< folders that could not be listed
};

/// The answer at the end: "scanned F files, I images; quorlin would cut C
/// of them: K complete, D incomplete", or "...; quorlin would cut none of
/// them"; then "K files could not be read" when K > 0, and "K folders
/// could not be read" when K > 0, a line each. Paths as ScanLinesText
/// shows them with `asciiOnly`.
void PrintScanAnswer(const ScanCounts& counts, bool asciiOnly);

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
