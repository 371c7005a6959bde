/*
 * Writes one-line messages that start with a program's name, by handing a text id and its
 * arguments to SayLine. The read failures meet in SayFailedRead: the functions above it first put
 * words for what could not be read into a local buffer, then pass that buffer on with the system's
 * error. A path goes in through AsPath, while fixed words and reasons go in as plain text.
 */
#include "report/program_lines.h"

#include <cstring>

#include "platform/files.h"
#include "report/error_line.h"
#include "report/source_words.h"
#include "report/verdict_words.h"

namespace quorlin {

void SayFailedRead(const char* program, const char* path, const char* what,
                   quorlin::platform::Error error) {
  SayLine(TextId::kFailedRead, {program, AsPath(path), what, ReasonText(error)});
}

void SayDecodeNotes(const char* program, const char* path, const formats::DecodedDump& dump) {
  struct Said {
    const char* program;
    const char* path;
  } said{program, path};
  // The lambda captures nothing, so the program and path reach it through the context pointer.
  // `said` lives on this stack frame, so the notes have to be given before ForEachDecodeNote
  // returns.
  ForEachDecodeNote(
      dump,
      [](void* context, const char* note) {
        const Said& to = *static_cast<const Said*>(context);
        SayLine(TextId::kProgramPathSays, {to.program, AsPath(to.path), note});
      },
      &said);
}

void SayUnreadHeader(const char* program, const char* path, int32_t image,
                     quorlin::platform::Error error) {
  char what[kVerdictTextSize];
  HeaderFailureText(image, what, sizeof what);
  SayFailedRead(program, path, what, error);
}

void SayOtherImageUnread(const char* program, const char* path, int32_t image,
                         quorlin::platform::Error error) {
  char what[kVerdictTextSize];
  OtherImageFailureText(image, what, sizeof what);
  SayFailedRead(program, path, what, error);
}

void SayImageUnread(const char* program, const char* path, quorlin::platform::Error error) {
  // Image 0 selects the wording without an image number, whichever image was being read.
  SayUnreadHeader(program, path, 0, error);
}

void SayCannotWriteStandardOutput(const char* program, int error) {
  SayLine(TextId::kCannotWriteStandardOutput, {program, ErrnoText(error)});
}

// `argument` is read for kUnknown, kImageBad and kJobsBad alone; the other cases leave it
// untouched.
void SayOptionError(const char* program, OptionError error, const char* argument) {
  switch (error) {
    case OptionError::kNone: return;
    case OptionError::kUnknown:
      SayLine(TextId::kUnknownOption, {program, AsPath(argument)});
      return;
    case OptionError::kImageWithout: SayLine(TextId::kImageWithout, {program}); return;
    case OptionError::kImageBad: SayLine(TextId::kImageBad, {program, AsPath(argument)}); return;
    case OptionError::kDirectoryWithout: SayLine(TextId::kDirectoryWithout, {program}); return;
    case OptionError::kJobsWithout: SayLine(TextId::kJobsWithout, {program}); return;
    case OptionError::kJobsBad: SayLine(TextId::kJobsBad, {program, AsPath(argument)}); return;
  }
}

}  // namespace quorlin
