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
#include "platform/files.h"
#include "platform/files_web.h"
#include "report/printers.h"

namespace quorlin {

namespace {

// The run: the reader, where the outputs' sectors land, the report and
// the room it is worked out in, and the picked file's bytes.
uint8_t TransferStorage[kPlanBytes];
DiskReportRoom ReportRoom;

struct PageRun {
  quorlin::D88Image reader;
  uint8_t* TransferBuffer = TransferStorage;
  DiskReport report;
};
PageRun Run;
uint8_t* picked = nullptr;
// The JSON document of the last report, in memory.
char* document = nullptr;
size_t documentLength = 0;

constexpr char kPickedName[] = "picked.d88";

// The dumps of a merge, as the page hands them over, and the room their
// reports are worked out in.
uint8_t* dumpBytes[kMaxDumps] = {};
int32_t dumpSizes[kMaxDumps] = {};
char* dumpNames[kMaxDumps] = {};
MergeDumpRoom* dumpRooms[kMaxDumps] = {};
alignas(MergeReport) unsigned char MergeStorage[sizeof(MergeReport)];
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

}  // namespace

extern "C" {

/// Room for a file of `size` bytes, for the page to fill; the room of the
/// file before is given back.
EMSCRIPTEN_KEEPALIVE uint8_t* quorlin_file_buffer(int32_t size) {
  std::free(picked);
  picked = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  return picked;
}

/// Reads the `size` bytes of the file buffer as a D88 file named `path`
/// (for the report's file member), cutting from image `used`; keeps the
/// JSON document of its report for `quorlin_document` and the outputs
/// quorlin would write, if it would write any, or would write with --force.
/// Returns quorlin's exit status for the file.
EMSCRIPTEN_KEEPALIVE int32_t quorlin_examine(int32_t size, const char* path, int32_t used) {
  quorlin::platform::ProvideFile(kPickedName, picked, size);
  if (!Run.reader.Open(kPickedName)) return 1;
  Run.report.room = &ReportRoom;
  BuildDiskReport(Run.reader, path, used, Run.TransferBuffer, &Run.report);
  std::free(document);
  document = nullptr;
  documentLength = 0;
  std::FILE* memory = open_memstream(&document, &documentLength);
  if (memory == nullptr) return 1;
  PrintJsonReport(Run.report, memory);
  std::fclose(memory);
  KeepOutputs(Run.report);
  Run.reader.Close();
  return Run.report.verdict.quorlinStatus;
}

/// Room for dump `index` (0 to 15) of a merge, of `size` bytes, named
/// `name`, for the page to fill; what the slot held before is given back.
EMSCRIPTEN_KEEPALIVE uint8_t* quorlin_dump_buffer(int32_t index, int32_t size, const char* name) {
  if (index < 0 || index >= kMaxDumps) return nullptr;
  std::free(dumpBytes[index]);
  std::free(dumpNames[index]);
  dumpBytes[index] = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  dumpNames[index] = strdup(name);
  dumpSizes[index] = size;
  return dumpBytes[index];
}

/// Merges dumps 0 to `count - 1` as quorlin --merge does, cutting from
/// image `used` of each; keeps the JSON document of the merged report (or
/// of the first dump that cannot be used) and the merged outputs. Returns
/// quorlin's exit status.
EMSCRIPTEN_KEEPALIVE int32_t quorlin_examine_merge(int32_t count, int32_t used) {
  if (count < 2 || count > kMaxDumps) return 1;
  MergeReport& merge = *::new (static_cast<void*>(MergeStorage)) MergeReport;
  const DiskReport* shown = nullptr;
  for (int32_t k = 0; k < count; ++k) {
    quorlin::platform::ProvideFile(kPickedName, dumpBytes[k], dumpSizes[k]);
    if (dumpRooms[k] == nullptr) {
      dumpRooms[k] = static_cast<MergeDumpRoom*>(std::calloc(1, sizeof(MergeDumpRoom)));
      if (dumpRooms[k] == nullptr) return 1;
    }
    DiskReport& report = *::new (static_cast<void*>(&dumpRooms[k]->report)) DiskReport;
    report.room = &dumpRooms[k]->room;
    if (!Run.reader.Open(kPickedName)) return 1;
    BuildDiskReport(Run.reader, dumpNames[k], used, dumpRooms[k]->transfer, &report);
    Run.reader.Close();
    merge.paths[k] = dumpNames[k];
    merge.dumps[k] = &report;
    merge.dumpCount = k + 1;
    // A dump with no image to merge is the answer: said as for one file.
    if (!report.imageSelected) {
      shown = &report;
      break;
    }
  }
  DiskReport* run = nullptr;
  if (shown == nullptr) {
    run = ::new (static_cast<void*>(MergedRunStorage)) DiskReport;
    BuildMergeReport(&merge, MergedArea, run);
    shown = run;
  }
  std::free(document);
  document = nullptr;
  documentLength = 0;
  std::FILE* memory = open_memstream(&document, &documentLength);
  if (memory == nullptr) return 1;
  PrintJsonReport(*shown, memory);
  std::fclose(memory);
  if (run != nullptr) KeepOutputs(*run);
  return shown->verdict.quorlinStatus;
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
