/*
 * Puts functions of its own in the place of the platform's read function, to make chosen reads
 * fail or to count them. Each constructor keeps the function it replaces, the wrapper passes reads
 * on to that one, and the destructor puts it back. The state is global to this file, so one object
 * of each class can live at a time, and a ReadFaults and a ReadCounter alive together must end in
 * reverse order.
 */
#include "testing/read_faults.h"

#include <atomic>

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace d88test {

namespace {

int64_t failFrom = 0;
int64_t failTo = 0;
int sparedReads = 0;
quorlin::platform::Error failWith = 0;
quorlin::platform::ReadFunction realRead = nullptr;

int64_t FailingRead(quorlin::platform::File file, int64_t offset, uint8_t* dest, int64_t size,
                    quorlin::platform::Error* error) {
  // Both ranges are half-open: with [100, 200) set to fail, 50 bytes at 50 pass, while 20 bytes at
  // 190 touch it.
  if (offset < failTo && offset + size > failFrom) {
    if (sparedReads == 0) {
      *error = failWith;
      return -1;
    }
    --sparedReads;
  }
  return realRead(file, offset, dest, size, error);
}

}  // namespace

#ifdef _WIN32
const quorlin::platform::Error ReadFaults::kError = ERROR_CRC;
#else
const quorlin::platform::Error ReadFaults::kError = EIO;
#endif

ReadFaults::ReadFaults() { realRead = quorlin::platform::SetReadFunction(FailingRead); }

ReadFaults::~ReadFaults() {
  quorlin::platform::SetReadFunction(realRead);
  failFrom = failTo = 0;
  sparedReads = 0;
}

void ReadFaults::Fail(int64_t from, int64_t to, int spared, quorlin::platform::Error error) {
  failFrom = from;
  failTo = to;
  sparedReads = spared;
  failWith = error;
}

namespace {

quorlin::platform::ReadFunction uncountedRead = nullptr;
// A scan's workers read at once.
std::atomic<int64_t> readsCounted{0};
std::atomic<int64_t> bytesCounted{0};

int64_t CountingRead(quorlin::platform::File file, int64_t offset, uint8_t* dest, int64_t size,
                     quorlin::platform::Error* error) {
  ++readsCounted;
  const int64_t got = uncountedRead(file, offset, dest, size, error);
  // A failed read counts as a read but adds no bytes.
  if (got > 0) bytesCounted += got;
  return got;
}

}  // namespace

ReadCounter::ReadCounter() {
  readsCounted = 0;
  bytesCounted = 0;
  uncountedRead = quorlin::platform::SetReadFunction(CountingRead);
}

ReadCounter::~ReadCounter() { quorlin::platform::SetReadFunction(uncountedRead); }

int64_t ReadCounter::reads() const { return readsCounted; }
int64_t ReadCounter::bytes() const { return bytesCounted; }

}  // namespace d88test
