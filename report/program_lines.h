// The lines both programs write alike, each with the program's name
// first: a read the system failed, standard output that could not be
// written, an option error.
#ifndef QUORLIN_REPORT_PROGRAM_LINES_H_
#define QUORLIN_REPORT_PROGRAM_LINES_H_

#include <cstdint>

#include "formats/dump.h"
#include "platform/files.h"

namespace quorlin {

/// "PROGRAM: PATH: WHAT: REASON", for a read of `path` the system failed.
void SayFailedRead(const char* program, const char* path, const char* what,
                   quorlin::platform::Error error);

/// The same for the header of image `image` ("cannot read the image" for
/// image 0, "cannot read the header of image K" otherwise) and for another
/// image's sectors, read for its count ("cannot read image K").
void SayUnreadHeader(const char* program, const char* path, int32_t image,
                     quorlin::platform::Error error);
void SayOtherImageUnread(const char* program, const char* path, int32_t image,
                         quorlin::platform::Error error);

/// "PROGRAM: PATH: cannot read the image: REASON", for the records and
/// data of the image used (the words of image 0's header).
void SayImageUnread(const char* program, const char* path, quorlin::platform::Error error);

/// "PROGRAM: PATH: NOTE" for each note on how the decode of `dump`, the
/// dump of another format named `path`, went (report/source_words.h):
/// where a damaged file's decode ended, a checksum that fails, tracks left
/// out or cut. Nothing for a file that decoded whole.
void SayDecodeNotes(const char* program, const char* path, const formats::DecodedDump& dump);

/// "PROGRAM: cannot write standard output: REASON" (an error number).
void SayCannotWriteStandardOutput(const char* program, int error);

/// What is wrong with a command line, in the order met.
enum class OptionError : uint8_t {
  kNone,
  kUnknown,           ///< an argument that starts with '-' and is no option
  kImageWithout,      ///< --image with no value
  kImageBad,          ///< --image with a value other than 0 to 63
  kDirectoryWithout,  ///< -C with no value, or an empty one
  kJobsWithout,       ///< -j with no value
  kJobsBad,           ///< -j with a value other than 1 to 256
};

/// The line for `error` ("PROGRAM: unknown option: -x"), the option or
/// value `argument` escaped as a path; nothing for kNone.
void SayOptionError(const char* program, OptionError error, const char* argument);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_PROGRAM_LINES_H_
