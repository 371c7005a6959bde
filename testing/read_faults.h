// Reads of an image that fail on purpose, through the platform's read
// function.
#ifndef QUORLIN_TESTING_READ_FAULTS_H_
#define QUORLIN_TESTING_READ_FAULTS_H_

#include <cstdint>

#include "platform/files.h"

namespace d88test {

/// While it lives, every read that touches the chosen file offsets fails
/// with `kError`, and every other read goes to the file. One at a time.
class ReadFaults {
 public:
  static const quorlin::platform::Error kError;  ///< EIO, or ERROR_CRC on Windows

  ReadFaults();
  ~ReadFaults();
  ReadFaults(const ReadFaults&) = delete;
  ReadFaults& operator=(const ReadFaults&) = delete;

  /// Reads touching [from, to) fail from now on, but for the first `spared`
  /// of them, with `error`; an empty range, none.
  void Fail(int64_t from, int64_t to, int spared = 0, quorlin::platform::Error error = kError);
};

/// While it lives, counts the system reads of images and the bytes they
/// gave, passing each on to the read function in place before it.
class ReadCounter {
 public:
  ReadCounter();
  ~ReadCounter();
  ReadCounter(const ReadCounter&) = delete;
  ReadCounter& operator=(const ReadCounter&) = delete;

  int64_t reads() const;
  int64_t bytes() const;
};

}  // namespace d88test

#endif  // QUORLIN_TESTING_READ_FAULTS_H_
