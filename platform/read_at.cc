// ReadAt and its seam for tests, and the words for refusals, the same on
// every system.
#include "platform/system_read.h"

namespace quorlin::platform {

namespace {

// Shared by every ReadAt call and changed without a lock, so swap it only while no read is running
// on another thread.
ReadFunction readFunction = SystemRead;

}  // namespace

int32_t ReadAt(File file, int64_t offset, uint8_t* dest, int32_t size, Error* error) {
  int32_t done = 0;
  while (done < size) {
    Error readError = 0;
    // One read may deliver less than asked, so all three arguments move by `done`: with 100 bytes
    // wanted and 60 delivered, the next call asks for 40 at offset + 60.
    const int64_t got = readFunction(file, offset + done, dest + done, size - done, &readError);
    if (got < 0) {
      *error = readError != 0 ? readError : kReadFault;
      return -1;
    }
    // The end of the file is no error: the caller gets the short count and must compare it with
    // `size`.
    if (got == 0) break;
    done += static_cast<int32_t>(got);
  }
  return done;
}

const char* NotRegularText(Error error) {
  switch (error) {
    case kNotRegularFifo: return "not a regular file (a FIFO)";
    case kNotRegularSocket: return "not a regular file (a socket)";
    case kNotRegularCharacter: return "not a regular file (a character device)";
    case kNotRegularPipe: return "not a regular file (a pipe)";
    case kNotRegularOther: return "not a regular file";
    default: return nullptr;
  }
}

ReadFunction SetReadFunction(ReadFunction read) {
  const ReadFunction previous = readFunction;
  readFunction = read;
  return previous;
}

}  // namespace quorlin::platform
