#include "tool/cut.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "tool/error_line.h"
#include "tool/salvage.h"

D88Image Reader;
uint8_t TransferBuffer[kTransferBufferSize];

namespace {

bool ReportWriteFailure(const char* name, const char* reason) {
  ErrorLine().Text("quorlin: cannot write ").Text(name).Text(": ").Text(reason).Write();
  return false;
}

// Why an existing `name` must be left as it is, or nullptr when it may be
// replaced. Nothing is written through a link or into anything but a
// regular file, and never into the image being read.
const char* WhyNotReplaced(platform::EntryKind kind, const platform::FileIdentity& identity) {
  switch (kind) {
    case platform::EntryKind::kAbsent: return nullptr;
    case platform::EntryKind::kRegularFile:
      return identity == Reader.Identity() ? "Is the image being read" : nullptr;
    case platform::EntryKind::kDirectory: return "Is a directory";
    case platform::EntryKind::kLink: return "Is a symbolic link";
    case platform::EntryKind::kOther: break;
  }
  return "Not a regular file";
}

// Puts `size` bytes of `data` in the file `name`: written to a temporary
// file first and put in place only once complete, so that a failure leaves
// an existing file as it was. Reports and returns false on failure.
bool WriteOutput(const char* name, const uint8_t* data, int32_t size) {
  platform::EntryKind kind = platform::EntryKind::kAbsent;
  platform::FileIdentity identity;
  platform::Error error = platform::Inspect(name, &kind, &identity);
  if (error != 0) return ReportWriteFailure(name, platform::ErrorText(error));
  if (const char* refusal = WhyNotReplaced(kind, identity)) {
    return ReportWriteFailure(name, refusal);
  }
  // A file its owner made read-only stays as it is, as it would if it were
  // written in place.
  if (kind == platform::EntryKind::kRegularFile) error = platform::CheckWritable(name);
  if (error != 0) return ReportWriteFailure(name, platform::ErrorText(error));

  platform::PendingOutput pending;
  error = platform::BeginOutput(name, &pending);
  if (error != 0 && platform::IsPermissionDenied(error) &&
      kind == platform::EntryKind::kRegularFile) {
    // A directory that takes no new file may still hold writable outputs.
    error = platform::RewriteInPlace(name, identity, data, size);
    return error == 0 || ReportWriteFailure(name, platform::ErrorText(error));
  }
  if (error != 0) return ReportWriteFailure(name, platform::ErrorText(error));
  error = platform::WriteAll(pending.file, data, size);
  if (error != 0) {
    platform::AbandonOutput(&pending);
    return ReportWriteFailure(name, platform::ErrorText(error));
  }
  error = platform::CommitOutput(&pending, name);
  return error == 0 || ReportWriteFailure(name, platform::ErrorText(error));
}

}  // namespace

bool CutFile(const char* name, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
             int32_t skip, int32_t length) {
  // A run that stops early must not leave an earlier cut's bytes behind.
  std::memset(TransferBuffer, 0, static_cast<size_t>(skip) + static_cast<size_t>(length));
  Reader.ClearReadError();
  const int32_t found = SalvageRun(Reader, track, SectorId{c, h, r, n}, TransferBuffer, length);
  std::printf("cutting ... %s\n", name);
  if (const platform::Error error = Reader.ReadError()) {
    // What the image holds is unknown here: an existing output keeps its bytes.
    ErrorLine()
        .Text("quorlin: ")
        .Text(name)
        .Text(": cannot read the image: ")
        .Text(platform::ErrorText(error))
        .Write();
    return false;
  }
  if (!WriteOutput(name, TransferBuffer + skip, length)) return false;
  if (found < length) {
    ErrorLine()
        .Text("quorlin: ")
        .Text(name)
        .Text(": only ")
        .Number(found)
        .Text(" of ")
        .Number(length)
        .Text(" bytes found in the image; the rest is zero-filled")
        .Write();
    return false;
  }
  return true;
}
