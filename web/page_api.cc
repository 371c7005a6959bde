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

// What a pick allocated: the picked file, the dumps of a merge with their
// names and rooms, the document. Given back before the next pick, and each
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
  std::free(picked);
  picked = nullptr;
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
  PrintJsonReport(report, memory);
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

/// Room for a file of `size` bytes, for the page to fill, or null when
/// there is not enough memory; what the pick before allocated is given
/// back first.
EMSCRIPTEN_KEEPALIVE uint8_t* quorlin_file_buffer(int32_t size) {
  ReleasePick();
  picked = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  return picked;
}

/// Reads the `size` bytes of the file buffer as a D88 file named `path`
/// (for the report's file member), cutting from image `used`; keeps the
/// JSON document of its report for `quorlin_document` and the outputs
/// quorlin would write, if it would write any, or would write with --force.
/// Returns quorlin's exit status for the file, or -1 when memory ran out
/// (no document then). The file's room is given back.
EMSCRIPTEN_KEEPALIVE int32_t quorlin_examine(int32_t size, const char* path, int32_t used) {
  quorlin::platform::ProvideFile(kPickedName, picked, size);
  if (!Run.reader.Open(kPickedName)) return 1;
  Run.report.room = &ReportRoom;
  BuildDiskReport(Run.reader, path, used, Run.TransferBuffer, &Run.report);
  Run.reader.Close();
  const bool kept = KeepDocument(Run.report);
  if (kept) KeepOutputs(Run.report);
  std::free(picked);
  picked = nullptr;
  return kept ? Run.report.verdict.quorlinStatus : kOutOfMemory;
}

/// Room for dump `index` (0 to 15) of a merge, of `size` bytes, named
/// `name`, for the page to fill, or null when there is not enough memory;
/// dump 0 begins a pick, and what the pick before allocated is given back
/// first.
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

/// Merges dumps 0 to `count - 1` as quorlin --merge does, cutting from
/// image `used` of each; keeps the JSON document of the merged report (or
/// of the first dump that cannot be used) and the merged outputs. Returns
/// quorlin's exit status, or -1 when memory ran out (no document then). The
/// dumps' rooms are given back.
EMSCRIPTEN_KEEPALIVE int32_t quorlin_examine_merge(int32_t count, int32_t used) {
  if (count < 2 || count > kMaxDumps) return 1;
  for (int32_t k = 0; k < count; ++k) {
    if (dumpBytes[k] == nullptr) return kOutOfMemory;
  }
  MergeReport& merge = *::new (static_cast<void*>(MergeStorage)) MergeReport;
  const DiskReport* shown = nullptr;
  for (int32_t k = 0; k < count; ++k) {
    quorlin::platform::ProvideFile(kPickedName, dumpBytes[k], dumpSizes[k]);
    if (dumpRooms[k] == nullptr) {
      dumpRooms[k] = static_cast<MergeDumpRoom*>(std::calloc(1, sizeof(MergeDumpRoom)));
      if (dumpRooms[k] == nullptr) {
        ReleaseDumps();
        return kOutOfMemory;
      }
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
  const bool kept = KeepDocument(*shown);
  if (kept && run != nullptr) KeepOutputs(*run);
  const int32_t status = shown->verdict.quorlinStatus;
  ReleaseDumps();
  return kept ? status : kOutOfMemory;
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
