/*
 * Builds the text of a scan by appending to strings the caller owns, so lines of several files can
 * gather in one string before PrintScanText sends it out. The closing answer is printed directly
 * instead, through the same counted output. Paths take one route in both, AppendPath, which
 * replaces what a terminal must not receive.
 */
#include "report/scan_lines.h"

#include <cstring>

#include "platform/files.h"
#include "report/outside_bytes.h"
#include "report/report_out.h"
#include "report/verdict_words.h"

namespace quorlin {

namespace {

// Appends to `text` as printf would.
template <typename... Args>
void Append(std::string* text, const char* format, Args... args) {
  // A piece holds at most 511 bytes. snprintf returns the length it wanted, not the length it
  // wrote, so a longer result is cut to what the buffer really holds. Paths are appended apart
  // from this and are not bound by that size.
  char piece[512];
  const int length = std::snprintf(piece, sizeof piece, format, args...);
  if (length > 0)
    text->append(piece, static_cast<size_t>(length) < sizeof piece ? length : sizeof piece - 1);
}

// A path as lines show it: no control byte reaches the terminal, nor any
// byte beyond ASCII with `asciiOnly`.
void AppendPath(const char* path, bool asciiOnly, std::string* text) {
  // The callback captures nothing; it gets the string back through the pointer handed over as the
  // last argument.
  ShowEachUnit(
      path, asciiOnly ? Shown::kAscii : Shown::kTerminal, false,
      [](void* into, const char* form, size_t length) {
        static_cast<std::string*>(into)->append(form, length);
      },
      text);
}

void AppendImageLine(const ScannedFile& file, int32_t index, bool asciiOnly, std::string* text) {
  const ScannedImage& image = file.images[index];
  AppendPath(file.path, asciiOnly, text);
  if (image.failed != ScannedImage::Failed::kNo) {
    char what[kVerdictTextSize];
    // A failed header of image 3 gives "cannot read the header of image 3". Other failures pass 0,
    // which HeaderFailureText words as "cannot read the image", whatever the index. The verdict is
    // not looked at after a failure.
    HeaderFailureText(image.failed == ScannedImage::Failed::kHeader ? index : 0, what, sizeof what);
    Append(text, ": %s: %s\n", what, quorlin::platform::ErrorText(image.error));
    return;
  }
  Append(text, ": image %d: ", static_cast<int>(index));
  const RunVerdict& verdict = image.verdict;
  char why[kVerdictTextSize];
  // Empty when nothing stops a run. The branch without outputs prints it unconditionally, so it
  // relies on the verdict naming a reason there.
  WhyNothingText(verdict, why, sizeof why);
  if (image.showsOutputs) {
    char summary[kVerdictTextSize];
    SummaryText(verdict, summary, sizeof summary);
    Append(text, "%s", summary);
    if (verdict.nothing != NothingWritten::kNo)
      Append(text, "; quorlin would write nothing: %s", why);
  } else {
    Append(text, "quorlin would write nothing: %s", why);
  }
  Append(text, "%s\n", file.Cut(index) ? " (quorlin would cut it)" : "");
}

}  // namespace

void ScanLinesText(const ScannedFile& file, bool asciiOnly, std::string* text) {
  // The order matters: a file that did not open has only its error to show, and is told apart here
  // from one that opened but holds no image.
  if (!file.opened) {
    text->append("cannot open ");
    AppendPath(file.path, asciiOnly, text);
    Append(text, " as a D88 file: %s\n", quorlin::platform::ErrorText(file.openError));
    return;
  }
  if (file.imageCount == 0) {
    AppendPath(file.path, asciiOnly, text);
    text->append(": no disk image in the file\n");
    return;
  }
  for (int32_t index = 0; index < file.imageCount; ++index) {
    AppendImageLine(file, index, asciiOnly, text);
  }
}

void UnlistedFolderText(const char* path, quorlin::SystemError error, bool asciiOnly,
                        std::string* text) {
  text->append("cannot read the folder ");
  AppendPath(path, asciiOnly, text);
  Append(text, ": %s\n", quorlin::platform::ErrorText(error));
}

void AppendScanProgress(int32_t done, int32_t total, int32_t cut, std::string* text) {
  // Unlike the lines above, this text ends without a newline.
  Append(text, "%d of %d files, %d that quorlin would cut", static_cast<int>(done),
         static_cast<int>(total), static_cast<int>(cut));
}

void PrintScanText(const std::string& text) { ReportText(text.data(), text.size()); }

void PrintScanAnswer(int32_t files, int32_t images, const CutImage* cuts, int32_t cutCount,
                     int32_t unread, bool asciiOnly) {
  ReportPrintf("scanned %d %s, %d %s; quorlin would cut", static_cast<int>(files),
               files == 1 ? "file" : "files", static_cast<int>(images),
               images == 1 ? "image" : "images");
  if (cutCount == 0) {
    ReportPrintf(" none of them\n");
  } else {
    ReportPrintf(":");
    // Shared by both passes, so the comma also separates the last complete image from the first
    // incomplete one.
    bool first = true;
    // The complete ones first, then the others, each in path order.
    for (const bool complete : {true, false}) {
      // Nothing is sorted here: each pass keeps the order of `cuts`, so the path order has to come
      // from the caller.
      for (int32_t k = 0; k < cutCount; ++k) {
        if ((cuts[k].incomplete == 0) != complete) continue;
        ReportPrintf("%s ", first ? "" : ",");
        first = false;
        std::string path;
        AppendPath(cuts[k].path, asciiOnly, &path);
        ReportText(path.data(), path.size());
        if (complete) {
          ReportPrintf(" image %d (complete)", static_cast<int>(cuts[k].image));
        } else {
          ReportPrintf(" image %d (%d of %d outputs incomplete)", static_cast<int>(cuts[k].image),
                       static_cast<int>(cuts[k].incomplete), static_cast<int>(kPlanOutputCount));
        }
      }
    }
    ReportPrintf("\n");
  }
  if (unread > 0) {
    ReportPrintf("%d %s could not be read\n", static_cast<int>(unread),
                 unread == 1 ? "file" : "files");
  }
}

}  // namespace quorlin
