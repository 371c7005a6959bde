#include "tool/cut.h"

#include <cstdio>

#include "extract/sector_notes.h"
#include "platform/files.h"
#include "report/error_line.h"

quorlin::D88Image Reader;
uint8_t TransferBuffer[kTransferBufferSize];

namespace {

bool ReportWriteFailure(const char* name, const char* reason) {
  ErrorLine().Text("quorlin: cannot write ").Text(name).Text(": ").Text(reason).Write();
  return false;
}

// Why an existing `name` must be left as it is, or nullptr when it may be
// replaced. Nothing is written through a link or into anything but a
// regular file, and never into the image being read.
const char* WhyNotReplaced(quorlin::platform::EntryKind kind,
                           const quorlin::platform::FileIdentity& identity) {
  switch (kind) {
    case quorlin::platform::EntryKind::kAbsent: return nullptr;
    case quorlin::platform::EntryKind::kRegularFile:
      return identity.volume == Reader.Identity().volume &&
                     identity.index == Reader.Identity().index
                 ? "Is the image being read"
                 : nullptr;
    case quorlin::platform::EntryKind::kDirectory: return "Is a directory";
    case quorlin::platform::EntryKind::kLink: return "Is a symbolic link";
    case quorlin::platform::EntryKind::kOther: break;
  }
  return "Not a regular file";
}

enum class Written { kWritten, kKept, kFailed };

// Puts `size` bytes of `data` in the file `name`: written to a temporary
// file first and put in place only once complete, so that a failure leaves
// an existing file as it was. An existing file is kept as it is when
// `nothingFound`. Reports a failure.
Written WriteOutput(const char* name, const uint8_t* data, int32_t size, bool nothingFound) {
  quorlin::platform::EntryKind kind = quorlin::platform::EntryKind::kAbsent;
  quorlin::platform::FileIdentity identity;
  quorlin::platform::FileOwnership ownership;
  quorlin::platform::Error error = quorlin::platform::Inspect(name, &kind, &identity, &ownership);
  if (error != 0) {
    ReportWriteFailure(name, quorlin::platform::ErrorText(error));
    return Written::kFailed;
  }
  if (const char* refusal = WhyNotReplaced(kind, identity)) {
    ReportWriteFailure(name, refusal);
    return Written::kFailed;
  }
  const bool replacing = kind == quorlin::platform::EntryKind::kRegularFile;
  // A file its owner made read-only stays as it is.
  if (replacing) error = quorlin::platform::CheckWritable(name);
  if (error == 0 && replacing && nothingFound) return Written::kKept;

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
  ReportWriteFailure(name, quorlin::platform::ErrorText(error));
  return Written::kFailed;
}

// One line per note of sectors the dump flagged, among those the output
// holds bytes of, in d88info's words and runs.
void ReportFlaggedSectors(const PlanSalvage& salvage, const SalvagedOutput& output) {
  const SalvagedSlot* slots = salvage.SlotsOf(output);
  for (int32_t i = 0; i < output.slotCount; ++i) {
    if (slots[i].flags == 0) continue;
    const int32_t last = LastOfNote(slots, output.slotCount, i, NoteKind::kFlags);
    bool held = false;
    for (int32_t k = i; k <= last; ++k) held |= slots[k].delivered > 0;
    if (held) {
      char note[192];
      DescribeNote(slots[i], slots[last], NoteKind::kFlags, note, sizeof note);
      ErrorLine().Text("quorlin: ").Text(output.cut->name).Text(": ").Text(note).Write();
    }
    i = last;
  }
}

}  // namespace

bool CutFile(const PlanSalvage& salvage, const SalvagedOutput& output) {
  const PlannedCut& cut = *output.cut;
  std::printf("cutting ... %s\n", cut.name);
  ReportFlaggedSectors(salvage, output);
  if (output.readError != 0) {
    // What the image holds is unknown here: an existing output keeps its bytes.
    ErrorLine()
        .Text("quorlin: ")
        .Text(cut.name)
        .Text(": cannot read the image: ")
        .Text(quorlin::platform::ErrorText(output.readError))
        .Write();
    return false;
  }
  switch (WriteOutput(cut.name, output.run + cut.skip, cut.length, output.found == 0)) {
    case Written::kFailed: return false;
    case Written::kKept:
      ErrorLine()
          .Text("quorlin: ")
          .Text(cut.name)
          .Text(": no byte of it is in the image; the existing file is kept")
          .Write();
      return false;
    case Written::kWritten: break;
  }
  if (output.found < cut.length) {
    ErrorLine()
        .Text("quorlin: ")
        .Text(cut.name)
        .Text(": only ")
        .Number(output.found)
        .Text(" of ")
        .Number(cut.length)
        .Text(" bytes found in the image; the rest is zero-filled")
        .Write();
    return false;
  }
  return true;
}
