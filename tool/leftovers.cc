/*
 * Finds hidden temporary outputs whose process has ended and says each one, without touching the
 * files. SayLeftovers lists the output directory through KeepLeftover, which filters the entries
 * and packs the names it keeps into one buffer, then sorts their offsets and prints. A name counts
 * only when it is built around the name of a planned cut.
 */
#include "tool/leftovers.h"

#include <algorithm>
#include <cstring>

#include "extract/growing.h"
#include "extract/plan.h"
#include "platform/files.h"
#include "report/quorlin_lines.h"

namespace quorlin {

namespace {

// The digits at `*at`, at least one, as a number; false where there are
// none or too many.
bool ReadNumber(const char** at, unsigned long* value) {
  const char* digits = *at;
  unsigned long number = 0;
  while (**at >= '0' && **at <= '9' && *at - digits < 10) {
    number = number * 10 + static_cast<unsigned long>(**at - '0');
    ++*at;
  }
  // A digit still here is an eleventh, as the loop takes ten at most.
  if (*at == digits || (**at >= '0' && **at <= '9')) return false;
  *value = number;
  return true;
}

struct Found {
  TextBuffer names;
  Growing<size_t> starts;
};

void KeepLeftover(void* context, const char* name, quorlin::platform::EntryKind kind) {
  // Most entries of a large folder are none: the first byte says so.
  if (name[0] != '.' || kind != quorlin::platform::EntryKind::kRegularFile) return;
  unsigned long pid = 0;
  if (!IsTemporaryOutputName(name, &pid) || quorlin::platform::ProcessRuns(pid)) return;
  Found& found = *static_cast<Found*>(context);
  // The offset is taken before the append, so it marks where this name begins; offsets hold even
  // if the buffer moves as it grows.
  found.starts.Push(found.names.Size());
  found.names.Append(name, std::strlen(name) + 1);
}

}  // namespace

bool IsTemporaryOutputName(const char* entry, unsigned long* pid) {
  if (entry[0] != '.') return false;
  static const char kMiddle[] = ".quorlin-";
  for (const PlannedCut& cut : ExtractionPlan) {
    const size_t length = std::strlen(cut.name);
    if (std::strncmp(entry + 1, cut.name, length) != 0) continue;
    const char* at = entry + 1 + length;
    // A mismatch goes on to the next cut, as one planned name may begin another.
    if (std::strncmp(at, kMiddle, sizeof kMiddle - 1) != 0) continue;
    at += sizeof kMiddle - 1;
    unsigned long attempt = 0;
    // After the middle, "12-3" gives 12 to `*pid` and 3 to `attempt`, and must end there. `*pid`
    // may be set even when the answer is false.
    if (!ReadNumber(&at, pid) || *at++ != '-' || !ReadNumber(&at, &attempt) || *at != '\0') {
      return false;
    }
    return true;
  }
  return false;
}

void SayLeftovers() {
  Found found;
  if (quorlin::platform::ListOutputDirectory(KeepLeftover, &found) != 0) return;
  const char* names = found.names.Data();
  std::sort(found.starts.begin(), found.starts.end(),
            [names](size_t a, size_t b) { return std::strcmp(names + a, names + b) < 0; });
  for (const size_t start : found.starts) SayLeftover(names + start);
}

}  // namespace quorlin
