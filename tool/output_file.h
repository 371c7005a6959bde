// Putting one output's bytes in its file: replaced whole or not at all,
// never through a link or into what quorlin did not make, kept where it
// holds data the output lacks; every refusal said on standard error.
#ifndef QUORLIN_TOOL_OUTPUT_FILE_H_
#define QUORLIN_TOOL_OUTPUT_FILE_H_

#include <cstdint>

#include "d88/d88_image.h"

namespace quorlin {

/// The files being read (one image, or the dumps of a merge): none of them
/// is ever an output.
struct FilesRead {
  const quorlin::FileId* ids = nullptr;
  int32_t count = 0;
};

/// What became of an output's file.
enum class Written { kWritten, kKeptNothingFound, kKeptHoldsData, kFailed };

/// Starts a run of outputs: forgets what earlier runs in this process left.
void BeginOutputs();

/// Puts `size` bytes of `data` in the file `name` of the output directory:
/// written to a temporary file first and put in place only once complete,
/// so that a failure leaves an existing file as it was. An existing regular
/// file is kept as it is when `nothingFound`, and when the output is
/// `filler` and the file holds data; a link, a directory, any other kind, a
/// read-only file and the files being read are left alone. Reports every failure and refusal
/// (kFailed) on standard error; the callers say the two kinds of keeping. After a temporary file
/// that could not be removed, no later call of the run makes another.
Written WriteOutput(const char* name, const uint8_t* data, int32_t size, bool nothingFound,
                    bool filler, const FilesRead& read);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_OUTPUT_FILE_H_
