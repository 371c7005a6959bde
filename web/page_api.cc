// The page's door into the same C++ as the programs: the page puts the
// picked files' bytes in memory, the run reads them there as the programs
// read files (extract/run.h), and the page takes the report (d88info's
// model, as its JSON document, handed back from memory) and the outputs
// quorlin would write, from the run's own areas.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "d88/d88_image.h"
#include "extract/growing.h"
#include "extract/run.h"
#include "info/disk_report.h"
#include "info/merge_report.h"
#include "info/report_run.h"
#include "info/scan.h"
#include "report/catalogue.h"
#include "report/printers.h"
#include "report/scan_lines.h"
#include "report/verdict_words.h"

namespace quorlin {

namespace {

// The run: the reader, where the outputs' sectors land, and the report of
// the first dump (one file's) with the room it is worked out in; the
// merge's, and the rooms of the later dumps, which the run takes as it
// needs them.
ReportStorage Storage;
DiskReport FirstReport;
RunRoom Room;
RunResult Result;
ReportRun Reports;
// Where a scan of a folder reads each file.
RunRoom ScanRoom;
ScannedFile ScannedStorage;

// The JSON document of the last report, in memory.
char* document = nullptr;
size_t documentLength = 0;

// The dumps of a pick (one file, or a merge's), as the page hands them
// over.
uint8_t* dumpBytes[kMaxDumps] = {};
int32_t dumpSizes[kMaxDumps] = {};
char* dumpNames[kMaxDumps] = {};

// The report whose outputs quorlin would write, or would write with
// --force: they lie in the run's static areas, which stay until the next
// pick.
const DiskReport* keptOutputs = nullptr;

// The output `name` of the outputs kept, or nullptr.
const SalvagedOutput* KeptOutput(const char* name) {
  if (keptOutputs == nullptr) return nullptr;
  for (const OutputEntry& entry : keptOutputs->outputs) {
    if (std::strcmp(entry.output->cut->name, name) == 0) return entry.output;
  }
  return nullptr;
}

// What a pick allocated: its dumps with their names, the rooms its run
// took. Given back once its run is done, so that memory holds one pick.
void ReleaseDumps() {
  for (int32_t k = 0; k < kMaxDumps; ++k) {
    std::free(dumpBytes[k]);
    std::free(dumpNames[k]);
    dumpBytes[k] = nullptr;
    dumpNames[k] = nullptr;
    dumpSizes[k] = 0;
  }
  Reports.Release();
  ScanRoom.Release();
}
void ReleasePick() {
  ReleaseDumps();
  keptOutputs = nullptr;
  std::free(document);
  document = nullptr;
  documentLength = 0;
}

// What the examine functions return when memory ran out: nothing was
// examined, and no document is there.
constexpr int32_t kOutOfMemory = -1;

// `length` bytes at `text` as the document; false when memory ran out.
bool KeepText(const char* text, size_t length) {
  std::free(document);
  document = static_cast<char*>(std::malloc(length + 1));
  documentLength = document != nullptr ? length : 0;
  if (document == nullptr) return false;
  if (length > 0) std::memcpy(document, text, length);
  document[length] = '\0';
  return true;
}

// Appends `text` to `json` as the inside of a JSON string.
void AppendJsonText(const char* text, TextBuffer* json) {
  for (const char* at = text; *at != '\0'; ++at) {
    const unsigned char byte = static_cast<unsigned char>(*at);
    if (byte == '"' || byte == '\\') {
      json->Push('\\');
      json->Push(static_cast<char>(byte));
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      AppendText(json, escaped);
    } else {
      json->Push(static_cast<char>(byte));
    }
  }
}

// The document of a merge that ended at a dump without the image asked
// for: that dump's name and what quorlin says of it,
// {"message":{"path":NAME,"says":"no image 1 in the file..."}}.
bool KeepMessage(const char* name, const RunVerdict& verdict) {
  char says[kVerdictTextSize];
  QuorlinNothingText(verdict, says, sizeof says);
  TextBuffer json;
  AppendText(&json, "{\"message\":{\"path\":\"");
  AppendJsonText(name, &json);
  AppendText(&json, "\",\"says\":\"");
  AppendJsonText(says, &json);
  AppendText(&json, "\"}}\n");
  return KeepText(json.Data(), json.Size());
}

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

// The dumps of the pick, as a run takes them.
RunRequest PickRequest(int32_t count, const int64_t* sizes, RunKeeps keeps) {
  RunRequest request;
  request.paths = dumpNames;
  request.bytes = dumpBytes;
  request.sizes = sizes;
  request.dumpCount = count;
  request.keeps = keeps;
  return request;
}

}  // namespace

extern "C" {

/// The language of the texts of every later document: 1 Japanese, else
/// English.
EMSCRIPTEN_KEEPALIVE void quorlin_use_language(int32_t japanese) {
  UseLanguage(japanese == 1 ? Language::kJapanese : Language::kEnglish);
}

/// Room for dump `index` (0 to 15) of a pick, of `size` bytes, named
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

/// Reads dumps 0 to `count - 1` (1 to 16), cutting from image `used` of
/// each: one file as quorlin reads it, several merged as quorlin --merge
/// merges them. Keeps the JSON document of the report (for a merge, of the
/// merged run) for `quorlin_document`, and the outputs quorlin would write,
/// or would write with --force. A merge that meets a dump without the
/// image asked for ends there, as the programs' does: its document is that
/// dump's name and what quorlin says of it, {"message":{"path":NAME,
/// "says":TEXT}}, and there are no outputs. Returns
/// quorlin's exit status, or -1 when memory ran out (no document then).
/// What the dumps took is given back.
EMSCRIPTEN_KEEPALIVE int32_t quorlin_examine(int32_t count, int32_t used) {
  if (count < 1 || count > kMaxDumps) return kStatusUsage;
  for (int32_t k = 0; k < count; ++k) {
    if (dumpBytes[k] == nullptr) return kOutOfMemory;
  }
  keptOutputs = nullptr;
  int64_t sizes[kMaxDumps] = {};
  for (int32_t k = 0; k < count; ++k) sizes[k] = dumpSizes[k];
  RunRequest request = PickRequest(count, sizes, RunKeeps::kReports);
  request.image = used;
  Reports.Use(&Storage, &FirstReport, &Room);
  request.reports = Reports.Maker();
  RunPlan(request, &Room, &Result);
  if (Result.stop == RunStop::kNoRoom) {
    ReleaseDumps();
    return kOutOfMemory;
  }
  const RunVerdict& verdict = Result.verdict;
  bool kept;
  if (count > 1 && Result.stop == RunStop::kNoImage) {
    kept = KeepMessage(Result.given[Result.givenCount - 1].path, verdict);
  } else {
    kept = KeepDocument(*Reports.shown);
    const NothingWritten nothing = verdict.nothing;
    if (kept && (nothing == NothingWritten::kNo || ForceWrites(nothing))) {
      keptOutputs = Reports.shown;
    }
  }
  const int32_t status = verdict.quorlinStatus;
  // The outputs kept lie in the static areas: the dumps' rooms can go.
  ReleaseDumps();
  return kept ? status : kOutOfMemory;
}

/// Reads dump 0 as d88info --scan reads a file: every image of it, each
/// with what quorlin would do and whether it would cut it; keeps the scan's
/// JSON line for `quorlin_document`. Returns 0, or -1 when memory ran out.
/// What the dump took is given back.
EMSCRIPTEN_KEEPALIVE int32_t quorlin_scan() {
  if (dumpBytes[0] == nullptr) return kOutOfMemory;
  keptOutputs = nullptr;
  const int64_t size = dumpSizes[0];
  const RunRequest request = PickRequest(1, &size, RunKeeps::kDigests);
  Result.scanned = &ScannedStorage;
  RunPlan(request, &ScanRoom, &Result);
  bool kept = false;
  if (Result.stop != RunStop::kNoRoom) {
    TextBuffer text;
    ScanJsonText(ScannedStorage, &text, true);
    kept = KeepText(text.Data(), text.Size());
  }
  ReleaseDumps();
  return kept ? 0 : kOutOfMemory;
}

/// The JSON document of the last `quorlin_examine` (UTF-8) and its length.
EMSCRIPTEN_KEEPALIVE const char* quorlin_document() { return document; }
EMSCRIPTEN_KEEPALIVE int32_t quorlin_document_length() {
  return static_cast<int32_t>(documentLength);
}

/// The bytes of the output `name` as quorlin would write it, or null when
/// there is none; `quorlin_output_length` gives their number.
EMSCRIPTEN_KEEPALIVE const uint8_t* quorlin_output(const char* name) {
  const SalvagedOutput* output = KeptOutput(name);
  return output != nullptr ? output->run + output->cut->skip : nullptr;
}

EMSCRIPTEN_KEEPALIVE int32_t quorlin_output_length(const char* name) {
  const SalvagedOutput* output = KeptOutput(name);
  return output != nullptr ? output->cut->length : 0;
}

}  // extern "C"

}  // namespace quorlin
