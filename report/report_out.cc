/*
 * Sends report text to standard output and counts its bytes, or counts them without output while a
 * MeasuredPart lives. The output functions share two file-level variables, the measuring flag and
 * the running byte count, which MeasuredPart saves when made and restores when destroyed. A caller
 * can thus run the same printing code once to learn its size, let FitParts choose among the parts,
 * and then print. DisplayWidth stands apart and touches none of this state.
 */
#include "report/report_out.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace quorlin {

namespace {

// Neither variable is guarded by a lock, so output and measuring belong on one thread.
bool measuring = false;
int64_t bytesOut = 0;

}  // namespace

void ReportPrintf(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  int written = 0;
  if (measuring) {
    // With no buffer and size 0, vsnprintf writes nothing and returns the full length.
    written = std::vsnprintf(nullptr, 0, format, arguments);
  } else if (quorlin::platform::TextIsConverted()) {
    // Words put in go through the conversion as the rest of the text does,
    // whole: a line longer than the room here (a long path) is formatted
    // again on the heap.
    char text[2048];
    std::va_list again;
    // The first vsnprintf uses up `arguments`, so formatting again needs a copy taken before it.
    va_copy(again, arguments);
    written = std::vsnprintf(text, sizeof text, format, arguments);
    // A length of 2047 still fits with its terminator; 2048 goes to the heap.
    if (written > 0 && static_cast<size_t>(written) < sizeof text) {
      quorlin::platform::WriteText(stdout, text, static_cast<size_t>(written));
    } else if (written > 0) {
      char* whole = static_cast<char*>(std::malloc(static_cast<size_t>(written) + 1));
      if (whole == nullptr) std::abort();
      std::vsnprintf(whole, static_cast<size_t>(written) + 1, format, again);
      quorlin::platform::WriteText(stdout, whole, static_cast<size_t>(written));
      std::free(whole);
    }
    va_end(again);
  } else {
    written = std::vprintf(format, arguments);
  }
  va_end(arguments);
  // A negative result is a failed write or format and is not counted. The count is of bytes before
  // conversion, so measured and printed sizes agree.
  if (written > 0) bytesOut += written;
}

void ReportPutChar(char c) {
  ++bytesOut;
  if (!measuring) std::putchar(c);
}

void ReportText(const char* text, size_t length) {
  bytesOut += static_cast<int64_t>(length);
  if (!measuring) quorlin::platform::WriteText(stdout, text, length);
}

MeasuredPart::MeasuredPart() : start_(bytesOut), wasMeasuring_(measuring) { measuring = true; }

// Parts may nest if destroyed in reverse order. An outer part that counted 20 bytes still says 20
// after an inner one measured 50, since the count returns to the inner start.
MeasuredPart::~MeasuredPart() {
  measuring = wasMeasuring_;
  bytesOut = start_;
}

int64_t MeasuredPart::Bytes() const { return bytesOut - start_; }

void FitParts(int64_t limit, int64_t base, const int64_t* extra, int32_t count, bool* leftOut) {
  int64_t total = base;
  for (int32_t k = 0; k < count; ++k) {
    // With limit 100, base 60 and extras 30, 20, 10, the first makes 90, the second would make 110
    // and is left out, and the third reaches exactly 100 and is kept.
    leftOut[k] = total + extra[k] > limit;
    if (!leftOut[k]) total += extra[k];
  }
}

size_t DisplayWidth(const char* text) {
  size_t width = 0;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != 0) {
    const unsigned char lead = *at;
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The shift keeps the payload bits of the lead byte. For ト (E3 83 88) it leaves 3, and the two
    // following bytes make 0x30C8, which is wide.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    size_t taken = 1;
    // The terminator is no continuation byte, so a sequence cut short by the end of the text stops
    // here.
    for (; taken < length && (at[taken] & 0xC0) == 0x80; ++taken) {
      code = code << 6 | (at[taken] & 0x3F);
    }
    at += taken;
    if (taken < length) {
      ++width;  // no UTF-8: a byte of its own
      continue;
    }
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0x303E) ||
                      (code >= 0x3041 && code <= 0x33FF) || (code >= 0x3400 && code <= 0x4DBF) ||
                      (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xA000 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
    width += wide ? 2 : 1;
  }
  return width;
}

}  // namespace quorlin
