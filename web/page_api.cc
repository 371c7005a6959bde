// The page's door into the same C++ as the programs: the page puts the
// picked file's bytes in memory, asks for the report (d88info's model, as
// its JSON document, handed back from memory) and takes the outputs
// quorlin would write.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "d88/d88_image.h"
#include "extract/disk_report.h"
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

// Hands every output to the page through the platform layer, as quorlin
// writes it: whole, under its name.
void KeepOutputs() {
  for (const OutputEntry& entry : Run.report.outputs) {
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
/// quorlin would write, if it would write any. Returns quorlin's exit
/// status for the file.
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
  if (Run.report.verdict.nothing == NothingWritten::kNo) KeepOutputs();
  Run.reader.Close();
  return Run.report.verdict.quorlinStatus;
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
