/*
 * Puts a run's decided verdict into words: picks a catalogue text by the verdict's state and has
 * WordsInto fill it with the verdict's numbers, in a buffer the caller owns. QuorlinNothingText
 * wraps the reason that WhyNothingText gives; the other functions stand alone. Nothing is kept
 * between calls.
 */
#include "report/verdict_words.h"

#include <cstdio>

#include "report/catalogue.h"

namespace quorlin {

void WhyNothingText(const RunVerdict& verdict, char* text, size_t size) {
  switch (verdict.nothing) {
    case NothingWritten::kNo: break;
    case NothingWritten::kNoImage: WordsInto(text, size, TextId::kNoDiskImage); return;
    case NothingWritten::kNoSuchImage:
      if (verdict.imageCount == 1) {
        WordsInto(text, size, TextId::kNoSuchImageOfOne, {verdict.image});
      } else {
        // Images are numbered from 0, so the last one's number is the count less one: a file of 2
        // gives 1.
        WordsInto(text, size, TextId::kNoSuchImage, {verdict.image, verdict.imageCount - 1});
      }
      return;
    case NothingWritten::kNoByteFound:
      WordsInto(text, size, TextId::kNoByteFound, {kPlanOutputCount});
      return;
    case NothingWritten::kOnlyFiller: WordsInto(text, size, TextId::kOnlyFiller); return;
    case NothingWritten::kLooksLikeAnotherDisk:
      WordsInto(text, size, TextId::kLooksLikeAnotherDisk, {kMusicFirstTrack, kMusicLastTrack});
      return;
    case NothingWritten::kUnreadHeader:
      WordsInto(text, size, TextId::kCannotReadHeader, {verdict.unreadHeader});
      return;
  }
  // Reached for kNo, which breaks out of the switch instead of returning. A buffer of size 0 has
  // no room even for the terminator.
  if (size > 0) text[0] = '\0';
}

void QuorlinNothingText(const RunVerdict& verdict, char* text, size_t size) {
  char why[kVerdictTextSize];
  WhyNothingText(verdict, why, sizeof why);
  // Tested first, so a reason that --force overrides gets the --force wording whichever reason it
  // is.
  if (ForceWrites(verdict.nothing)) {
    WordsInto(text, size, TextId::kNothingWrittenForce, {why});
  } else if (verdict.nothing == NothingWritten::kNoByteFound) {
    WordsInto(text, size, TextId::kNothingWritten, {why});
  } else {
    // The reason goes in as an argument, so a percent sign in it is copied as it stands; for kNo
    // it is empty.
    std::snprintf(text, size, "%s", why);
  }
}

void HeaderFailureText(int32_t image, char* text, size_t size) {
  if (image == 0) {
    WordsInto(text, size, TextId::kCannotReadImage);
  } else {
    WordsInto(text, size, TextId::kCannotReadHeader, {image});
  }
}

void OtherImageFailureText(int32_t image, char* text, size_t size) {
  WordsInto(text, size, TextId::kCannotReadImageN, {image});
}

void SummaryText(const RunVerdict& verdict, char* text, size_t size) {
  const int32_t outputs = kPlanOutputCount;
  const int32_t filler = verdict.fillerOnly;
  const int32_t incomplete = verdict.incomplete;
  if (incomplete == 0 && filler == 0) {
    WordsInto(text, size, TextId::kAllComplete, {outputs});
  } else if (incomplete == 0) {
    WordsInto(text, size, TextId::kAllCompleteSomeFiller, {outputs, filler});
  } else if (filler == 0) {
    WordsInto(text, size, TextId::kSomeIncomplete, {incomplete, outputs});
  } else {
    WordsInto(text, size, TextId::kSomeIncompleteSomeFiller, {incomplete, outputs, filler});
  }
}

void FillerText(const SalvagedOutput& output, char* text, size_t size) {
  if (!output.filler) {
    if (size > 0) text[0] = '\0';
    return;
  }
  const int32_t value = output.fillerValue;
  if (output.Complete()) {
    WordsInto(text, size, TextId::kFillerComplete, {output.cut->length, value});
  } else {
    // An output found in part gives the count of bytes found, not the cut's length, and a single
    // byte has a text of its own.
    WordsInto(text, size, output.found == 1 ? TextId::kFillerFoundOne : TextId::kFillerFound,
              {output.found, value});
  }
}

}  // namespace quorlin
