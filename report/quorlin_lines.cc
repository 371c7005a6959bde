/*
 * Turns the events of a run into lines of text, nearly all by passing a text id and its arguments
 * to SayLine. Three paths differ: the first line of a failed open is a fixed byte string sent
 * through ErrorLine, the progress line is built in a buffer and written to standard output, and
 * the d88info hint is first assembled as a shell command in a TextBuffer. The arguments of each
 * SayLine call stand in the order its text takes them. No state is kept between calls.
 */
#include "report/quorlin_lines.h"

#include <cstdio>
#include <cstring>

#include "report/error_line.h"
#include "report/merge_words.h"
#include "report/verdict_words.h"
#include "report/words_room.h"

namespace quorlin {

namespace {

// "ファイルをオープンできません." in Shift_JIS: the file cannot be opened.
constexpr char kOpenFailureText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E";
// The same words in UTF-8, for a terminal that takes UTF-8.
constexpr char kOpenFailureUtf8[] =
    "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA"
    "\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82"
    "\x93\x2E";

}  // namespace

const char* QuorlinHelpText() { return Words(TextId::kQuorlinHelp); }

void SayQuorlinUsage() {
  SayLine(TextId::kQuorlinUsage);
  SayLine(TextId::kQuorlinTryHelp);
}

void SayQuorlinMergeCount() { SayLine(TextId::kQuorlinMergeCount); }

void SayQuorlinSeveralFiles() { SayLine(TextId::kQuorlinSeveralFiles); }

void SayQuorlinCannotOpen(const char* path, quorlin::platform::Error error) {
  // The UTF-8 bytes are also chosen when text is converted on its way out, since that conversion
  // starts from UTF-8. The Shift_JIS bytes are left for an environment where neither condition
  // holds.
  ErrorLine()
      .Text(quorlin::platform::EnvironmentTakesUtf8() || quorlin::platform::TextIsConverted()
                ? kOpenFailureUtf8
                : kOpenFailureText)
      .Write();
  SayLine(TextId::kQuorlinCannotOpen, {AsPath(path), ReasonText(error)});
}

void SayCannotWriteInto(const char* directory, quorlin::platform::Error error) {
  SayLine(TextId::kQuorlinCannotWriteInto, {AsPath(directory), ReasonText(error)});
}

void SayNothingWritten(const char* path, const RunVerdict& verdict) {
  // The words are built in a buffer of this frame, which stays alive until SayLine has returned.
  char says[kVerdictTextSize];
  QuorlinNothingText(verdict, says, sizeof says);
  SayLine(TextId::kQuorlinPathSays, {AsPath(path), says});
}

void SayImageWithMoreData(const char* path, int32_t image, int32_t count) {
  SayLine(TextId::kQuorlinImageWithMoreData, {AsPath(path), image, count, kPlanOutputCount});
}

void SayQuorlinSameSectors(const char* path, const char* earlier) {
  SayLine(TextId::kQuorlinSameSectors, {AsPath(path), AsPath(earlier)});
}

void SayCutting(const char* name) {
  char line[kWordsRoom];
  size_t length = WordsInto(line, sizeof line, TextId::kCutting, {name});
  // The newline is stored inside the buffer, so a long line is cut to keep its index at sizeof
  // line - 2 or below. WriteText is given the length, so the newline may replace the terminator.
  if (length > sizeof line - 2) length = sizeof line - 2;
  line[length] = '\n';
  quorlin::platform::WriteText(stdout, line, length + 1);
}

void SayOutputNote(const char* name, const char* text) {
  // A null name selects the text without a name; an empty name would still take the first form.
  if (name != nullptr) {
    SayLine(TextId::kQuorlinOutputNote, {name, text});
  } else {
    SayLine(TextId::kQuorlinNote, {text});
  }
}

void SayTakenFrom(const char* name, const char* sectors, const char* path) {
  SayLine(TextId::kQuorlinTakenFrom, {name, sectors, AsPath(path)});
}

void SayOutputUnread(const char* name, quorlin::platform::Error error) {
  SayLine(TextId::kQuorlinOutputUnread, {name, ReasonText(error)});
}

void SayKeptNothingFound(const char* name) { SayLine(TextId::kQuorlinKeptNothingFound, {name}); }

void SayKeptHoldsData(const char* name) { SayLine(TextId::kQuorlinKeptHoldsData, {name}); }

void SayLeftover(const char* name) { SayLine(TextId::kQuorlinLeftover, {name}); }

void SayExistingUnread(const char* name, quorlin::platform::Error error) {
  SayLine(TextId::kQuorlinExistingUnread, {name, ReasonText(error)});
}

void SayShortfall(const char* name, int32_t found, int32_t length) {
  SayLine(TextId::kQuorlinShortfall, {name, found, length});
}

const char* RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::kImage: return Words(TextId::kRefusedImage);
    case Refusal::kDirectory: return Words(TextId::kRefusedDirectory);
    case Refusal::kLink: return Words(TextId::kRefusedLink);
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumerators.
    case Refusal::kOther: break;
  }
  return Words(TextId::kRefusedOther);
}

void SayCannotWrite(const char* name, const char* reason) {
  SayLine(TextId::kQuorlinCannotWrite, {name, reason});
}

void SayNotTried(const char* name) { SayCannotWrite(name, Words(TextId::kQuorlinNotTried)); }

void SayCopyLeft(const char* name, quorlin::platform::Error error, const char* copy,
                 quorlin::platform::Error cleanupError) {
  SayLine(TextId::kQuorlinCopyLeft, {name, ReasonText(error), copy, ReasonText(cleanupError)});
}

namespace {

// Whether `word` goes to a POSIX shell as it is: bytes no shell reads
// alone (letters, digits, "@%+=:,./_-" and any beyond ASCII), not empty.
bool ShellTakesAsItIs(const char* word) {
  // An empty word has to be quoted as '', or the shell would drop the argument altogether.
  if (*word == '\0') return false;
  for (const char* at = word; *at != '\0'; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    // The unsigned copy makes the test for bytes from 0x80 up work where char is signed. strchr
    // also finds the terminator of its string, but the loop ends before `c` can be zero.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c >= 0x80 || std::strchr("@%+=:,./_-", c) != nullptr;
    if (!plain) return false;
  }
  return true;
}

// Appends to what `text` already holds and adds no terminator or space; the caller separates the
// words.
void AppendShellWord(const char* word, TextBuffer* text) {
  if (ShellTakesAsItIs(word)) {
    AppendText(text, word);
    return;
  }
  // In single quotes a shell reads nothing; a quote itself is ended,
  // escaped and begun again.
  text->Push('\'');
  for (const char* at = word; *at != '\0'; ++at) {
    // Within single quotes a backslash is an ordinary byte, so a quote cannot be escaped in place.
    // The word it's becomes 'it'\''s', which the shell joins back into one word.
    if (*at == '\'') {
      AppendText(text, "'\\''");
    } else {
      text->Push(*at);
    }
  }
  text->Push('\'');
}

}  // namespace

// Options come first and paths last, because "--" ends the options. With one path "-a b.d88" and
// image 1 the result is: --image 1 -- '-a b.d88'. Nothing is added for image 0, and no terminator
// is pushed.
void AppendD88InfoArguments(const char* const* paths, int32_t count, int32_t image,
                            TextBuffer* text) {
  if (count > 1) AppendText(text, "--merge ");
  if (image != 0) {
    // Two digits give "--image 63 ", 11 characters and the terminator, well within the 16 bytes.
    char number[16];
    std::snprintf(number, sizeof number, "--image %d ", static_cast<int>(image));
    AppendText(text, number);
  }
  bool dashed = false;
  // Quoting would not help here: the shell strips the quotes and the program still sees a leading
  // '-'. One such path is enough to need "--". An empty path has its terminator at index 0 and
  // does not count.
  for (int32_t k = 0; k < count; ++k) dashed |= paths[k][0] == '-';
  if (dashed) AppendText(text, "-- ");
  for (int32_t k = 0; k < count; ++k) {
    if (k > 0) text->Push(' ');
    AppendShellWord(paths[k], text);
  }
}

void SayLookWithD88Info(const char* path, const char* const* paths, int32_t count, int32_t image) {
  TextBuffer arguments;
  AppendD88InfoArguments(paths, count, image, &arguments);
  // AsPath takes a C string and AppendD88InfoArguments leaves the text unterminated, so the zero
  // byte has to be pushed before Data() is used. `arguments` must outlive the SayLine call that
  // reads it.
  arguments.Push('\0');
  // Shown as the path is: a byte no line shows as it is, escaped.
  SayLine(TextId::kQuorlinLookWithD88Info, {AsPath(path), AsPath(arguments.Data())});
}

}  // namespace quorlin
