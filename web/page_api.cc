// The page's door into the same C++ as the programs: the page puts the
// picked file's bytes in memory, asks for the report (d88info's model, as
// its JSON document, handed back from memory) and takes the outputs
// quorlin would write.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "d88/d88_image.h"
#include "extract/disk_report.h"
#include "extract/merge_report.h"
#include "extract/scan.h"
#include "platform/files.h"
#include "platform/files_web.h"
#include "report/catalogue.h"
#include "report/printers.h"
#include "report/scan_lines.h"

namespace quorlin {

namespace {

// The run: the reader, where the outputs' sectors land, and the report of
// the first dump (one file's) with the room it is worked out in.
uint8_t TransferStorage[kPlanBytes];
DiskReportRoom ReportRoom;

struct PageRun {
  quorlin::D88Image reader;
  uint8_t* TransferBuffer = TransferStorage;
  DiskReport report;
};
PageRun Run;
// The JSON document of the last report, in memory.
char* document = nullptr;
size_t documentLength = 0;

constexpr char kPickedName[] = "picked.d88";

// The dumps of a pick (one file, or a merge's), as the page hands them
// over, and the rooms the later dumps' reports are worked out in.
uint8_t* dumpBytes[kMaxDumps] = {};
int32_t dumpSizes[kMaxDumps] = {};
char* dumpNames[kMaxDumps] = {};
MergeDumpRoom* dumpRooms[kMaxDumps] = {};
alignas(MergeReport) unsigned char MergeStorage[sizeof(MergeReport)];
// Where a scan of a folder reads each file.
ScanRoom ScanStorage;
ScannedFile ScannedStorage;
alignas(DiskReport) unsigned char MergedRunStorage[sizeof(DiskReport)];
uint8_t MergedArea[kPlanBytes];

// Hands every output to the page through the platform layer, as quorlin
// writes it: whole, under its name. Those of an image quorlin refuses
// without --force are kept too, for the page to give when asked.
void KeepOutputs(const DiskReport& report) {
  const NothingWritten nothing = report.verdict.nothing;
  if (nothing != NothingWritten::kNo && !ForceWrites(nothing)) return;
  for (const OutputEntry& entry : report.outputs) {
    const SalvagedOutput& output = *entry.output;
    quorlin::platform::PendingOutput pending;
    if (quorlin::platform::BeginOutput(output.cut->name, nullptr, &pending) != 0) continue;
    if (quorlin::platform::WriteAll(pending.file, output.run + output.cut->skip,
                                    output.cut->length) != 0) {
      quorlin::platform::AbandonOutput(&pending);
      continue;
    }
    quorlin::platform::CommitOutput(&pending, output.cut->name);
  }
}

// What a pick allocated: its dumps with their names and rooms, the
// document. Given back before the next pick, and each
// dump's part as soon as its pick is done, so that memory holds one pick.
void ReleaseDumps() {
  for (int32_t k = 0; k < kMaxDumps; ++k) {
    std::free(dumpBytes[k]);
    std::free(dumpNames[k]);
    std::free(dumpRooms[k]);
    dumpBytes[k] = nullptr;
    dumpNames[k] = nullptr;
    dumpRooms[k] = nullptr;
    dumpSizes[k] = 0;
  }
}
void ReleasePick() {
  ReleaseDumps();
  std::free(document);
  document = nullptr;
  documentLength = 0;
}

// What the examine functions return when memory ran out: nothing was
// examined, and no document is there.
constexpr int32_t kOutOfMemory = -1;

// The JSON document of `report`, in memory; false when memory ran out.
bool KeepDocument(const DiskReport& report) {
  std::free(document);
  document = nullptr;
  documentLength = 0;
  std::FILE* memory = open_memstream(&document, &documentLength);
  if (memory == nullptr) return false;
  PrintJsonReport(report, memory, true);
  const bool written = std::ferror(memory) == 0;
  std::fclose(memory);
  if (!written) {
    std::free(document);
    document = nullptr;
    documentLength = 0;
  }
  return written && document != nullptr;
}

}  // namespace

extern "C" {

/// Room for dump `index` (0 to 15) of a pick, of `size` bytes, named
/// `name`, for the page to fill, or null when there is not enough memory;
/// dump 0 begins a pick, and what the pick before allocated is given back
/// first.
/// The language of the texts of every later document: 1 Japanese, else
/// English.
EMSCRIPTEN_KEEPALIVE void quorlin_use_language(int32_t japanese) {
  UseLanguage(japanese == 1 ? Language::kJapanese : Language::kEnglish);
}

EMSCRIPTEN_KEEPALIVE uint8_t* quorlin_dump_buffer(int32_t index, int32_t size, const char* name) {
  if (index < 0 || index >= kMaxDumps) return nullptr;
  if (index == 0) ReleasePick();
  std::free(dumpBytes[index]);
  std::free(dumpNames[index]);
  dumpBytes[index] = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  dumpNames[index] = strdup(name);
  dumpSizes[index] = size;
  if (dumpBytes[index] == nullptr || dumpNames[index] == nullptr) {
    ReleaseDumps();
    return nullptr;
  }
  return dumpBytes[index];
}

/// Reads dumps 0 to `count - 1` (1 to 16), cutting from image `used` of
/// each: one file as quorlin reads it, several merged as quorlin --merge
/// merges them. Keeps the JSON document of the report (for a merge, of the
/// merged run, or of the first dump that cannot be used) for
/// `quorlin_document`, and the outputs quorlin would write, or would write
/// with --force. Returns quorlin's exit status, or -1 when memory ran out
/// (no document then). What the dumps took is given back.
EMSCRIPTEN_KEEPALIVE int32_t quorlin_examine(int32_t count, int32_t used) {
  if (count < 1 || count > kMaxDumps) return 1;
  for (int32_t k = 0; k < count; ++k) {
    if (dumpBytes[k] == nullptr) return kOutOfMemory;
  }
  MergeReport& merge = *::new (static_cast<void*>(MergeStorage)) MergeReport;
  const DiskReport* shown = nullptr;
  for (int32_t k = 0; k < count; ++k) {
    quorlin::platform::ProvideFile(kPickedName, dumpBytes[k], dumpSizes[k]);
    DiskReport* report = &Run.report;
    uint8_t* transfer = Run.TransferBuffer;
    report->room = &ReportRoom;
    if (k > 0) {
      dumpRooms[k] = static_cast<MergeDumpRoom*>(std::calloc(1, sizeof(MergeDumpRoom)));
      if (dumpRooms[k] == nullptr) {
        ReleaseDumps();
        return kOutOfMemory;
      }
      report = ::new (static_cast<void*>(&dumpRooms[k]->report)) DiskReport;
      report->room = &dumpRooms[k]->room;
      transfer = dumpRooms[k]->transfer;
    }
    if (!Run.reader.Open(kPickedName)) return 1;
    BuildDiskReport(Run.reader, dumpNames[k], used, transfer, report);
    Run.reader.Close();
    merge.paths[k] = dumpNames[k];
    merge.dumps[k] = report;
    merge.dumpCount = k + 1;
    // One file, or a dump with no image to merge: its own report is the
    // answer, as for one file.
    if (count == 1 || !report->imageSelected) {
      shown = report;
      break;
    }
  }
  const DiskReport* cut = count == 1 ? shown : nullptr;
  if (shown == nullptr) {
    DiskReport* run = ::new (static_cast<void*>(MergedRunStorage)) DiskReport;
    BuildMergeReport(&merge, MergedArea, run);
    shown = cut = run;
  }
  const bool kept = KeepDocument(*shown);
  if (kept && cut != nullptr) KeepOutputs(*cut);
  const int32_t status = shown->verdict.quorlinStatus;
  ReleaseDumps();
  return kept ? status : kOutOfMemory;
}

/// Reads dump 0 as d88info --scan reads a file: every image of it, each
/// with what quorlin would do and whether it would cut it; keeps the scan's
/// JSON line for `quorlin_document`. Returns 0, or -1 when memory ran out.
/// What the dump took is given back.
EMSCRIPTEN_KEEPALIVE int32_t quorlin_scan() {
  if (dumpBytes[0] == nullptr) return kOutOfMemory;
  quorlin::platform::ProvideFile(kPickedName, dumpBytes[0], dumpSizes[0]);
  ScanOneFile(Run.reader, kPickedName, &ScanStorage, &ScannedStorage);
  ScannedStorage.path = dumpNames[0];
  quorlin::TextBuffer text;
  ScanJsonText(ScannedStorage, &text, true);
  std::free(document);
  document = static_cast<char*>(std::malloc(text.Size() + 1));
  documentLength = document != nullptr ? text.Size() : 0;
  if (document != nullptr) {
    if (text.Size() > 0) std::memcpy(document, text.Data(), text.Size());
    document[text.Size()] = '\0';
  }
  ReleaseDumps();
  return document != nullptr ? 0 : kOutOfMemory;
}

/// The JSON document of the last `quorlin_examine` (UTF-8) and its length.
EMSCRIPTEN_KEEPALIVE const char* quorlin_document() { return document; }
EMSCRIPTEN_KEEPALIVE int32_t quorlin_document_length() {
  return static_cast<int32_t>(documentLength);
}

/// The bytes of the output `name` as quorlin would write it, or null when
/// there is none; `quorlin_output_length` gives their number.
EMSCRIPTEN_KEEPALIVE const uint8_t* quorlin_output(const char* name) {
  int32_t size = 0;
  return quorlin::platform::KeptOutput(name, &size);
}

EMSCRIPTEN_KEEPALIVE int32_t quorlin_output_length(const char* name) {
  int32_t size = 0;
  quorlin::platform::KeptOutput(name, &size);
  return size;
}

}  // extern "C"

}  // namespace quorlin
