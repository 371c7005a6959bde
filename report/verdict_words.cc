/*
 * Turns the codes and counts of a verdict into phrases without a newline, written into the
 * caller's buffer and cut to its size. WhyNothingText gives the bare reason, which
 * QuorlinNothingText extends with what happened to the outputs; callers elsewhere put it into
 * longer lines.
 */
#include "report/verdict_words.h"

#include <cstdio>

namespace quorlin {

void WhyNothingText(const RunVerdict& verdict, char* text, size_t size) {
  // Reasons without a number are set here and copied at the end; those with numbers are formatted
  // in their case, which then returns. With kNo the text is empty.
  const char* why = "";
  switch (verdict.nothing) {
    case NothingWritten::kNo: break;
    case NothingWritten::kNoImage: why = "no disk image in the file"; break;
    case NothingWritten::kNoSuchImage:
      // Images count from 0, so a file of three is "numbered 0 to 2". A single image has its own
      // wording, and a count of 0 would read "0 to -1", so an empty file must arrive as kNoImage.
      if (verdict.imageCount == 1) {
        std::snprintf(text, size, "no image %d in the file; it holds one image, image 0",
                      static_cast<int>(verdict.image));
      } else {
        std::snprintf(text, size, "no image %d in the file; its images are numbered 0 to %d",
                      static_cast<int>(verdict.image), static_cast<int>(verdict.imageCount - 1));
      }
      return;
    case NothingWritten::kNoByteFound:
      std::snprintf(text, size, "no byte of the %d outputs is in the image",
                    static_cast<int>(kPlanOutputCount));
      return;
    case NothingWritten::kOnlyFiller:
      why = "no output holds data in the image, only filler bytes";
      break;
    case NothingWritten::kLooksLikeAnotherDisk:
      std::snprintf(text, size,
                    "none of the outputs on tracks %d to %d holds data, only filler: this looks "
                    "like another disk",
                    static_cast<int>(kMusicFirstTrack), static_cast<int>(kMusicLastTrack));
      return;
    case NothingWritten::kUnreadHeader:
      std::snprintf(text, size, "cannot read the header of image %d",
                    static_cast<int>(verdict.unreadHeader));
      return;
  }
  std::snprintf(text, size, "%s", why);
}

void QuorlinNothingText(const RunVerdict& verdict, char* text, size_t size) {
  char why[kVerdictTextSize];
  WhyNothingText(verdict, why, sizeof why);
  const char* ending = "";
  // The ending that offers --force appears only where ForceWrites says it would help. When no byte
  // was found there is nothing to force, so the text just says that nothing was written. Other
  // reasons stand alone.
  if (ForceWrites(verdict.nothing)) {
    ending = "; nothing written (--force writes them)";
  } else if (verdict.nothing == NothingWritten::kNoByteFound) {
    ending = "; nothing written";
  }
  std::snprintf(text, size, "%s%s", why, ending);
}

void HeaderFailureText(int32_t image, char* text, size_t size) {
  // Image 0 is worded as the image itself, so callers can also pass 0 for a failure that is not
  // tied to a header.
  if (image == 0) {
    std::snprintf(text, size, "cannot read the image");
  } else {
    std::snprintf(text, size, "cannot read the header of image %d", static_cast<int>(image));
  }
}

void OtherImageFailureText(int32_t image, char* text, size_t size) {
  std::snprintf(text, size, "cannot read image %d", static_cast<int>(image));
}

void SummaryText(const RunVerdict& verdict, char* text, size_t size) {
  const int outputs = static_cast<int>(kPlanOutputCount);
  const int filler = static_cast<int>(verdict.fillerOnly);
  const int incomplete = static_cast<int>(verdict.incomplete);
  // Each count is named only when it is not zero. With 24 outputs, 3 incomplete and 2 only filler
  // give "3 of 24 outputs incomplete, 2 only filler".
  if (incomplete == 0 && filler == 0) {
    std::snprintf(text, size, "all %d outputs complete", outputs);
  } else if (incomplete == 0) {
    std::snprintf(text, size, "all %d outputs complete, %d of them only filler", outputs, filler);
  } else if (filler == 0) {
    std::snprintf(text, size, "%d of %d outputs incomplete", incomplete, outputs);
  } else {
    std::snprintf(text, size, "%d of %d outputs incomplete, %d only filler", incomplete, outputs,
                  filler);
  }
}

void FillerText(const SalvagedOutput& output, char* text, size_t size) {
  if (!output.filler) {
    // Output without filler gives an empty text. The size is checked because this writes directly,
    // where snprintf would itself accept a size of 0.
    if (size > 0) text[0] = '\0';
    return;
  }
  const unsigned value = output.fillerValue;
  // A short output counts only the bytes found: 512 found of 1024, all 0xE5, give "all 512 bytes
  // found are 0xE5". A complete one gives its full length.
  if (output.Complete()) {
    std::snprintf(text, size,
                  "all %d bytes are 0x%02X: filler, perhaps the wrong disk or an unformatted area",
                  static_cast<int>(output.cut->length), value);
  } else {
    std::snprintf(text, size,
                  "all %d bytes found are 0x%02X: filler, perhaps the wrong disk or an unformatted "
                  "area",
                  static_cast<int>(output.found), value);
  }
}

}  // namespace quorlin
