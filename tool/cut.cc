#include "tool/cut.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

D88Image Reader;
uint8_t TransferBuffer[kTransferBufferSize];

namespace {

void ReportWriteFailure(const char* name, int error) {
  std::fprintf(stderr, "quorlin: cannot write %s: %s\n", name,
               std::strerror(error != 0 ? error : EIO));
}

// Writes `size` bytes of `data` to a new file `name`; reports and returns
// false when the file cannot be created, written or closed. Plain system
// calls: one buffer is written once, so a stream would only add work.
bool WriteOutput(const char* name, const uint8_t* data, int32_t size) {
  const int output = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (output == -1) {
    ReportWriteFailure(name, errno);
    return false;
  }
  for (int32_t done = 0; done < size;) {
    const ssize_t written = write(output, data + done, static_cast<size_t>(size - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      close(output);
      ReportWriteFailure(name, error);
      return false;
    }
    done += static_cast<int32_t>(written);
  }
  if (close(output) != 0) {
    ReportWriteFailure(name, errno);
    return false;
  }
  return true;
}

}  // namespace

bool CutFile(const char* name, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
             int32_t skip, int32_t length) {
  // A run that stops early must not leave an earlier cut's bytes behind.
  std::memset(TransferBuffer, 0, static_cast<size_t>(skip) + static_cast<size_t>(length));
  const int32_t found = Reader.ReadSectors(track, c, h, r, n, TransferBuffer, length);
  std::printf("cutting ... %s\n", name);
  if (!WriteOutput(name, TransferBuffer + skip, length)) return false;
  if (found < length) {
    std::fprintf(stderr,
                 "quorlin: %s: only %d of %d bytes found in the image; the rest is zero-filled\n",
                 name, static_cast<int>(found), static_cast<int>(length));
    return false;
  }
  return true;
}
