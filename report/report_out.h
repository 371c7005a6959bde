// Where the plain report and the map go: standard output, every byte
// counted, or nowhere while the size of a part is measured, so that a
// report can choose what fits its limit before it prints.
#ifndef QUORLIN_REPORT_REPORT_OUT_H_
#define QUORLIN_REPORT_REPORT_OUT_H_

#include <cstddef>
#include <cstdint>

namespace quorlin {

#if defined(__MINGW32__)
#define QUORLIN_PRINTF_LIKE __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
#define QUORLIN_PRINTF_LIKE __attribute__((format(printf, 1, 2)))
#else
#define QUORLIN_PRINTF_LIKE
#endif

/// printf, putchar and quorlin::platform::WriteText on standard output,
/// while no part is being measured.
void ReportPrintf(const char* format, ...) QUORLIN_PRINTF_LIKE;
void ReportPutChar(char c);
void ReportText(const char* text, size_t length);

/// The columns a terminal gives the UTF-8 `text`: two for each East Asian
/// wide or full-width character (トラック is eight), one for any other
/// character (ﾄ, half-width, is one), a byte that is no UTF-8 one.
size_t DisplayWidth(const char* text);

/// While it lives, the report's output goes nowhere; `Bytes` says how much
/// would have gone out since it was made.
class MeasuredPart {
 public:
  MeasuredPart();
  ~MeasuredPart();
  MeasuredPart(const MeasuredPart&) = delete;
  MeasuredPart& operator=(const MeasuredPart&) = delete;
  int64_t Bytes() const;

 private:
  int64_t start_;
  bool wasMeasuring_;
};

/// Of `count` optional parts in order, each adding `extra[k]` bytes to a
/// report of `base` bytes without them, which are left out (`leftOut[k]`)
/// so that the report stays within `limit`: each part that still fits is
/// kept, in order.
void FitParts(int64_t limit, int64_t base, const int64_t* extra, int32_t count, bool* leftOut);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_REPORT_OUT_H_
