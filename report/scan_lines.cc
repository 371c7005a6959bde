/*
 * Builds the text of a scan in a TextBuffer and prints it separately. ScanLinesText picks which
 * lines a file gets and leaves each image's line to AppendImageLine; both go through AppendWords,
 * which fills in a catalogue text and escapes the paths among its arguments. Finished text then
 * goes to standard output through PrintScanText, while PrintScanAnswer builds and prints the
 * closing counts itself. The functions that append keep what the buffer already holds, so the
 * lines of several files can be gathered in one buffer.
 */
#include "report/scan_lines.h"
#include "report/source_words.h"

#include <cstring>

#include "platform/files.h"
#include "report/catalogue.h"
#include "report/error_line.h"
#include "report/outside_bytes.h"
#include "report/report_out.h"
#include "report/verdict_words.h"

namespace quorlin {

namespace {

// A path as lines show it: no control byte reaches the terminal, nor any
// byte beyond ASCII with `asciiOnly`.
void AppendPath(const char* path, bool asciiOnly, TextBuffer* text) {
  // The callback is handed the shown form of each piece of the path, so the bytes appended can
  // outnumber those of the path itself.
  ShowEachUnit(
      path, asciiOnly ? Shown::kAscii : Shown::kTerminal, false,
      [](void* into, const char* form, size_t length) {
        static_cast<TextBuffer*>(into)->Append(form, length);
      },
      text);
}

// Appends the text of `id` with `args` put in, each path as AppendPath
// shows it.
void AppendWords(TextBuffer* text, bool asciiOnly, TextId id, TextArgs args) {
  // The callback captures nothing and gets the buffer and the flag through this struct, which
  // lives until ForEachPart returns.
  struct Into {
    TextBuffer* text;
    bool asciiOnly;
  } into{text, asciiOnly};
  ForEachPart(
      id, args,
      [](void* context, const char* bytes, size_t length, const TextArg* arg) {
        Into& to = *static_cast<Into*>(context);
        // A part without an argument comes as bytes ready to append. Text arguments, such as
        // reasons and summaries, are also added unchanged; what is left is a path and has to be
        // escaped.
        if (arg == nullptr) {
          to.text->Append(bytes, length);
        } else if (arg->kind == TextArg::Kind::kText) {
          AppendText(to.text, arg->text);
        } else {
          AppendPath(arg->text, to.asciiOnly, to.text);
        }
      },
      &into);
}

void AppendImageLine(const ScannedFile& file, int32_t index, bool asciiOnly, TextBuffer* text) {
  const ScannedImage& image = file.images[index];
  // This check comes before the verdict is looked at: a failed image gets its error line and no
  // answer.
  if (image.failed != ScannedImage::Failed::kNo) {
    char what[kVerdictTextSize];
    // A failed header is named by its index, so index 2 gives "cannot read the header of image 2".
    // Any other failure passes 0, which selects "cannot read the image" whatever the index.
    HeaderFailureText(image.failed == ScannedImage::Failed::kHeader ? index : 0, what, sizeof what);
    AppendWords(text, asciiOnly, TextId::kScanFailedRead,
                {AsPath(file.path), what, ReasonText(image.error)});
    text->Push('\n');
    return;
  }
  const RunVerdict& verdict = image.verdict;
  // The answer first: whether quorlin would cut it, then what it holds; or
  // why it would write nothing.
  char words[2 * kVerdictTextSize];
  if (verdict.nothing != NothingWritten::kNo) {
    char why[kVerdictTextSize];
    WhyNothingText(verdict, why, sizeof why);
    WordsInto(words, sizeof words, TextId::kWouldWriteNothing, {why});
  } else {
    char summary[kVerdictTextSize];
    SummaryText(verdict, summary, sizeof summary);
    // Something could be written from this image, yet Cut can still be false; then the summary
    // stands without a promise to cut.
    if (file.Cut(index)) {
      WordsInto(words, sizeof words, TextId::kScanCutIt, {summary});
    } else {
      // A read of the file failed, said on its own line: no answer here.
      std::snprintf(words, sizeof words, "%s", summary);
    }
  }
  AppendWords(text, asciiOnly, TextId::kScanImage, {AsPath(file.path), index, words});
  text->Push('\n');
}

}  // namespace

// The checks go from the file inward: an open failure ends the text at once, then a file without
// images, and only then are notes and images reached. An open failure is told even with
// `wouldCutOnly`, while a file without images then adds nothing.
void ScanLinesText(const ScannedFile& file, bool asciiOnly, bool wouldCutOnly, TextBuffer* text) {
  if (!file.opened) {
    AppendWords(text, asciiOnly, TextId::kScanCannotOpen,
                {AsPath(file.path), ReasonText(file.openError)});
    text->Push('\n');
    return;
  }
  if (file.imageCount == 0) {
    if (wouldCutOnly) return;
    AppendWords(text, asciiOnly, TextId::kScanNoImage, {AsPath(file.path)});
    text->Push('\n');
    return;
  }
  // How a dump of another format decoded, before its images: where a
  // damaged one ended, and the rest.
  if (file.decoded != nullptr) {
    // Carries the file, the flag and the buffer to the callback. It holds a reference to `file`
    // and is used during this call alone.
    struct Notes {
      const ScannedFile& file;
      bool asciiOnly;
      TextBuffer* text;
    } notes{file, asciiOnly, text};
    ForEachDecodeNote(
        *file.decoded,
        [](void* context, const char* note) {
          const Notes& to = *static_cast<const Notes*>(context);
          AppendWords(to.text, to.asciiOnly, TextId::kScanNote, {AsPath(to.file.path), note});
          to.text->Push('\n');
        },
        &notes);
  }
  for (int32_t index = 0; index < file.imageCount; ++index) {
    const bool failed = file.images[index].failed != ScannedImage::Failed::kNo;
    // A failed image passes the filter, so that a read error is not hidden. If image 0 would be
    // cut, image 1 gives nothing and image 2 failed, the lines for 0 and 2 remain.
    if (wouldCutOnly && !failed && !file.Cut(index)) continue;
    AppendImageLine(file, index, asciiOnly, text);
  }
}

void UnlistedFolderText(const char* path, quorlin::SystemError error, bool asciiOnly,
                        TextBuffer* text) {
  AppendWords(text, asciiOnly, TextId::kScanUnlistedFolder, {AsPath(path), ReasonText(error)});
  text->Push('\n');
}

// No path is among the arguments, so `asciiOnly` is fixed to false. Unlike the other lines it ends
// without a newline, which is left to the caller.
void AppendScanProgress(int32_t done, int32_t total, int32_t cut, TextBuffer* text) {
  AppendWords(text, false, total == 1 ? TextId::kScanProgressOneFile : TextId::kScanProgress,
              {done, total, cut});
}

void PrintScanText(const TextBuffer& text, bool json) {
  if (json) {
    // JSON goes out byte for byte. It bypasses ReportText, so it is neither converted nor added to
    // the report's byte count, and a MeasuredPart does not hold it back.
    std::fwrite(text.Data(), 1, text.Size(), stdout);
  } else {
    ReportText(text.Data(), text.Size());
  }
}

void PrintScanAnswer(const ScanCounts& counts, bool asciiOnly) {
  const int32_t files = counts.files;
  const int32_t images = counts.images;
  TextBuffer line;
  // One file and one image have texts of their own, so a count of 1 is left out of the arguments
  // where the text already says it. Zero takes the plural form.
  if (files == 1 && images == 1) {
    AppendWords(&line, asciiOnly, TextId::kScannedOneFileOneImage, {});
  } else if (files == 1) {
    AppendWords(&line, asciiOnly, TextId::kScannedOneFile, {images});
  } else if (images == 1) {
    AppendWords(&line, asciiOnly, TextId::kScannedFilesOneImage, {files});
  } else {
    AppendWords(&line, asciiOnly, TextId::kScannedFiles, {files, images});
  }
  // The total is derived here and not stored in the counts: 2 complete and 1 incomplete make 3
  // cut.
  const int32_t cut = counts.cutComplete + counts.cutIncomplete;
  if (cut == 0) {
    AppendWords(&line, asciiOnly, TextId::kScanNone, {});
  } else {
    AppendWords(&line, asciiOnly, TextId::kScanCutCount,
                {cut, counts.cutComplete, counts.cutIncomplete});
  }
  line.Push('\n');
  // A count of zero adds no line, here and for the folders below.
  if (counts.unreadFiles == 1) {
    AppendWords(&line, asciiOnly, TextId::kScanUnreadFile, {});
    line.Push('\n');
  } else if (counts.unreadFiles > 1) {
    AppendWords(&line, asciiOnly, TextId::kScanUnreadFiles, {counts.unreadFiles});
    line.Push('\n');
  }
  if (counts.unreadFolders == 1) {
    AppendWords(&line, asciiOnly, TextId::kScanUnreadFolder, {});
    line.Push('\n');
  } else if (counts.unreadFolders > 1) {
    AppendWords(&line, asciiOnly, TextId::kScanUnreadFolders, {counts.unreadFolders});
    line.Push('\n');
  }
  // The answer and its extra lines go out in a single call, once all of them are built.
  ReportText(line.Data(), line.Size());
}

}  // namespace quorlin
