/*
 * Builds the error lines that start with the name of the calling program. The lines for failed
 * reads all go through SayFailedRead, which fixes their layout, while the others differ in the
 * words placed before it. Option errors pick their words by kind and write the line once, at the
 * end.
 */
#include "report/program_lines.h"

#include <cstring>

#include "report/error_line.h"
#include "report/verdict_words.h"

namespace quorlin {

void SayFailedRead(const char* program, const char* path, const char* what,
                   quorlin::platform::Error error) {
  ErrorLine()
      .Text(program)
      .Text(": ")
      .Path(path)
      .Text(": ")
      .Text(what)
      .Text(": ")
      .Text(quorlin::platform::ErrorText(error))
      .Write();
}

void SayUnreadHeader(const char* program, const char* path, int32_t image,
                     quorlin::platform::Error error) {
  // The words live in this local buffer, which stays valid until SayFailedRead has returned.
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
  // Image 0 selects the words "cannot read the image", whichever image was in use.
  SayUnreadHeader(program, path, 0, error);
}

// `error` is an errno value, not a platform Error, hence strerror.
void SayCannotWriteStandardOutput(const char* program, int error) {
  ErrorLine()
      .Text(program)
      .Text(": cannot write standard output: ")
      .Text(std::strerror(error))
      .Write();
}

void SayOptionError(const char* program, OptionError error, const char* argument) {
  ErrorLine line;
  line.Text(program).Text(": ");
  switch (error) {
    // Leaves before Write, so the program name already put into `line` is not printed.
    case OptionError::kNone: return;
    case OptionError::kUnknown: line.Text("unknown option: ").Path(argument); break;
    // The kinds for a lacking value do not use `argument`; those for a bad value show it. The
    // ranges are spelled out here and have to agree with the option parsing and the help text.
    case OptionError::kImageWithout: line.Text("--image needs a number from 0 to 63"); break;
    case OptionError::kImageBad:
      line.Text("--image needs a number from 0 to 63: ").Path(argument);
      break;
    case OptionError::kDirectoryWithout: line.Text("-C needs a directory"); break;
    case OptionError::kJobsWithout: line.Text("-j needs a number from 1 to 256"); break;
    case OptionError::kJobsBad:
      line.Text("-j needs a number from 1 to 256: ").Path(argument);
      break;
  }
  line.Write();
}

}  // namespace quorlin
