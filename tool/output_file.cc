#include "tool/output_file.h"

#include <cstring>

#include "extract/plan.h"
#include "platform/files.h"
#include "report/error_line.h"
#include "report/quorlin_lines.h"

namespace quorlin {

namespace {

// Whether a temporary file could not be removed after a failure: then no
// other is made, so that at most one is left in the directory.
bool copyLeftBehind = false;

// Why an existing `name` must be left as it is, or nullptr when it may be
// replaced. Nothing is written through a link or into anything but a
// regular file, and never into the image being read.
const char* WhyNotReplaced(quorlin::platform::EntryKind kind,
                           const quorlin::platform::FileIdentity& identity, const FilesRead& read) {
  switch (kind) {
    case quorlin::platform::EntryKind::kAbsent: return nullptr;
    case quorlin::platform::EntryKind::kRegularFile:
      for (int32_t i = 0; i < read.count; ++i) {
        if (identity.volume == read.ids[i].volume && identity.index == read.ids[i].index) {
          return RefusalText(Refusal::kImage);
        }
      }
      return nullptr;
    case quorlin::platform::EntryKind::kDirectory: return RefusalText(Refusal::kDirectory);
    case quorlin::platform::EntryKind::kLink: return RefusalText(Refusal::kLink);
    case quorlin::platform::EntryKind::kOther: break;
  }
  return RefusalText(Refusal::kOther);
}

// Bytes of an existing file looked at to tell data from filler: the
// longest output, so that any file no longer than its output is looked at
// whole.
constexpr int32_t kExistingLookedAt = kPlanLongestOutput;

// Whether the existing regular file `name` of `existingSize` bytes holds
// data, by an output of `outputLength` bytes: it is longer than the output
// (it was never this output), or its first bytes hold two values or more.
// Sets `*error` when it cannot be read.
bool ExistingHoldsData(const char* name, int64_t existingSize, int32_t outputLength,
                       quorlin::platform::Error* error) {
  if (existingSize > outputLength) return true;
  uint8_t bytes[kExistingLookedAt];
  int32_t got = 0;
  *error = quorlin::platform::ReadExisting(name, bytes, kExistingLookedAt, &got);
  if (*error != 0) return false;
  return got > 1 && std::memcmp(bytes, bytes + 1, static_cast<size_t>(got - 1)) != 0;
}

}  // namespace

void BeginOutputs() { copyLeftBehind = false; }

Written WriteOutput(const char* name, const uint8_t* data, int32_t size, bool nothingFound,
                    bool filler, const FilesRead& read) {
  quorlin::platform::EntryKind kind = quorlin::platform::EntryKind::kAbsent;
  quorlin::platform::FileIdentity identity;
  quorlin::platform::FileOwnership ownership;
  int64_t existingSize = 0;
  quorlin::platform::Error error =
      quorlin::platform::Inspect(name, &kind, &identity, &ownership, &existingSize);
  if (error != 0) {
    SayCannotWrite(name, ReasonText(error));
    return Written::kFailed;
  }
  if (const char* refusal = WhyNotReplaced(kind, identity, read)) {
    SayCannotWrite(name, refusal);
    return Written::kFailed;
  }
  const bool replacing = kind == quorlin::platform::EntryKind::kRegularFile;
  // A file its owner made read-only stays as it is.
  if (replacing) error = quorlin::platform::CheckWritable(name);
  if (error == 0 && replacing && nothingFound) return Written::kKeptNothingFound;
  if (error == 0 && replacing && filler) {
    quorlin::platform::Error readError = 0;
    const bool holdsData = ExistingHoldsData(name, existingSize, size, &readError);
    if (readError != 0) {
      SayExistingUnread(name, readError);
      return Written::kFailed;
    }
    if (holdsData) return Written::kKeptHoldsData;
  }

  if (error == 0 && copyLeftBehind) {
    SayNotTried(name);
    return Written::kFailed;
  }
  quorlin::platform::PendingOutput pending;
  if (error == 0)
    error = quorlin::platform::BeginOutput(name, replacing ? &ownership : nullptr, &pending);
  if (error == 0) {
    error = quorlin::platform::WriteAll(pending.file, data, size);
    if (error != 0) {
      quorlin::platform::AbandonOutput(&pending);
    } else {
      error = quorlin::platform::CommitOutput(&pending, name);
    }
  }
  if (error == 0) return Written::kWritten;
  if (pending.cleanupError != 0) {
    copyLeftBehind = true;
    SayCopyLeft(name, error, pending.temporaryName, pending.cleanupError);
    return Written::kFailed;
  }
  SayCannotWrite(name, ReasonText(error));
  return Written::kFailed;
}

}  // namespace quorlin
