#include "fuzz/fuzz_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "d88/d88_image.h"
#include "extract/plan.h"
#include "testing/expected_outputs.h"
#include "testing/in_process.h"
#include "testing/run_program.h"
#include "tool/d88info.h"

namespace fuzzcheck {

namespace {

using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::SectorRecord;

std::string Describe(const char* what, int32_t track, const uint8_t* id, int32_t got) {
  char text[160];
  std::snprintf(text, sizeof text, "%s: track %d id %u/%u/%u/%u gave %d", what,
                static_cast<int>(track), id[0], id[1], id[2], id[3], static_cast<int>(got));
  return text;
}

// Reads (track, id) singly and as runs; the buffers are exactly as large as
// the reader is told, so AddressSanitizer sees any write past them.
std::string ReadListedSector(quorlin::D88Image& image, int32_t track, const uint8_t* id,
                             bool runs) {
  for (int32_t maxBytes : {0, 1, 256, 1000}) {
    Bytes buffer(maxBytes);
    const int32_t got =
        image.ReadSector(track, id[0], id[1], id[2], id[3], buffer.data(), maxBytes);
    if (got < 0 || got > maxBytes) return Describe("ReadSector", track, id, got);
  }
  if (!runs) return "";
  struct Range {
    int32_t first, last;
  };
  for (const Range& range : {Range{1, 16}, Range{id[2], id[2]}, Range{0, 255}}) {
    image.SetSectorRange(range.first, range.last);
    for (int32_t n : {static_cast<int32_t>(id[3]), 0, 1, 23}) {
      for (int32_t totalBytes : {1, 300, 4096}) {
        Bytes buffer(totalBytes);
        const int32_t got =
            image.ReadSectors(track, id[0], id[1], id[2], n, buffer.data(), totalBytes);
        const bool validN = n >= 0 && n <= 23;
        const bool wholeSteps = validN ? got == totalBytes || got % (128 << n) == 0 : got == 0;
        if (got < 0 || got > totalBytes || !wholeSteps) {
          return Describe("ReadSectors", track, id, got);
        }
      }
    }
  }
  image.SetSectorRange(1, 16);
  return "";
}

}  // namespace

std::string ExerciseReader(const std::string& path) {
  quorlin::D88Image image;
  if (!image.Open(path.c_str())) return "a regular file did not open";
  const int32_t count = image.ImageCount();
  if (count < 0 || count > quorlin::D88Image::kMaxImages) return "image count out of range";
  for (int32_t index = -1; index <= count; ++index) {
    const bool good = index >= 0 && index < count;
    if (image.Select(index) != good) return "Select(" + std::to_string(index) + ") was wrong";
    if (!good && (image.MediaType() != -1 || image.DiskName()[0] != '\0')) {
      return "a bad Select left an image current";
    }
    // Reading every image of a file of 64 would only repeat the work.
    if (!good || (index > 1 && index != count - 1)) continue;
    if (image.MediaType() < 0 || image.MediaType() > 255) return "media type out of range";
    for (int32_t track = -1; track <= quorlin::D88Image::kTrackCount; ++track) {
      uint8_t ids[64];
      for (int32_t maxBytes : {3, 4, 10}) {
        const int32_t got = image.ReadTrackIds(track, ids, maxBytes);
        if (got < 0 || got > maxBytes || got % 4 != 0) return "ReadTrackIds overran";
      }
      const int32_t listed = image.ReadTrackIds(track, ids, sizeof ids);
      if (listed < 0 || listed > static_cast<int32_t>(sizeof ids) || listed % 4 != 0) {
        return "ReadTrackIds overran";
      }
      for (int32_t entry = 0; entry < listed; entry += 4) {
        const std::string broken = ReadListedSector(image, track, ids + entry, entry == 0);
        if (!broken.empty()) return broken;
      }
    }
  }
  if (!image.Open() || image.ImageCount() != 0 || image.MediaType() != -1) {
    return "closing left state behind";
  }
  return "";
}

namespace {

// What quorlin must write for each cut of the plan: for every sector of the
// run, what the reader finds of it in its own slot and zeros for the rest;
// and how many bytes it found in all.
struct CutExpectation {
  Bytes bytes;
  int32_t found;
};

// Returns false when the file does not open; leaves `cuts` empty when the
// file holds no image to cut.
bool ExpectPlan(const std::string& path, std::vector<CutExpectation>& cuts) {
  quorlin::D88Image reference;
  if (!reference.Open(path.c_str())) return false;
  if (!reference.Select(kPlanImage)) return true;
  reference.SetSectorRange(kPlanFirstSector, kPlanLastSector);
  for (const PlannedCut& cut : ExtractionPlan) {
    Bytes bytes(cut.length, 0);
    const int32_t sectorSize = 128 << cut.n;
    int32_t track = cut.track;
    quorlin::SectorId id{cut.c, cut.h, cut.firstR, cut.n};
    int32_t found = 0;
    for (int32_t at = 0; at < cut.length; at += sectorSize) {
      const int32_t step = std::min(sectorSize, cut.length - at);
      found += reference.ReadSector(track, id.c, id.h, id.r, id.n, bytes.data() + at, step);
      reference.NextSector(&track, &id);
    }
    cuts.push_back({bytes, found});
  }
  return true;
}

}  // namespace

std::string CheckPlan(const std::string& path) {
  // What an earlier input left must not pass for this one's outputs.
  for (const PlannedCut& cut : ExtractionPlan) unlink(cut.name);
  const d88test::ProgramResult run = d88test::RunQuorlinInProcess(path);
  std::vector<CutExpectation> expected;
  if (!ExpectPlan(path, expected)) return "a regular file did not open";
  if (expected.empty()) {
    for (const PlannedCut& cut : ExtractionPlan) {
      if (access(cut.name, F_OK) == 0) return std::string(cut.name) + " written without an image";
    }
    if (run.out != "") return "progress lines without an image: " + run.out;
    if (run.err != "quorlin: " + path + ": no disk image in the file\n") {
      return "no image, but: " + run.err;
    }
    return run.status == 1 ? "" : "exit status " + std::to_string(run.status);
  }
  bool anyFound = false;
  for (const CutExpectation& cut : expected) anyFound |= cut.found > 0;
  if (!anyFound) {
    // The wrong file writes nothing.
    for (const PlannedCut& cut : ExtractionPlan) {
      if (access(cut.name, F_OK) == 0) return std::string(cut.name) + " written, but no byte found";
    }
    if (run.out != "") return "progress lines, but no byte found: " + run.out;
    if (run.err !=
        "quorlin: " + path + ": no byte of the 24 outputs is in the image; nothing written\n") {
      return "no byte found, but: " + run.err;
    }
    return run.status == 1 ? "" : "exit status " + std::to_string(run.status);
  }
  std::string progress;
  std::string shortfalls;
  int status = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const PlannedCut& cut = ExtractionPlan[i];
    if (d88test::ReadFile(cut.name) != expected[i].bytes) {
      return std::string(cut.name) + " does not hold what the image has, zero-filled";
    }
    progress += std::string("cutting ... ") + cut.name + "\n";
    if (expected[i].found < cut.length) {
      shortfalls += d88test::ShortfallLine(cut.name, expected[i].found, cut.length);
      status = 2;
    }
  }
  // Lines about sectors the dump flagged change nothing else.
  std::string err;
  for (size_t start = 0; start < run.err.size();) {
    const size_t end = run.err.find('\n', start);
    if (end == std::string::npos) return "an unfinished line: " + run.err.substr(start);
    const std::string line = run.err.substr(start, end + 1 - start);
    const std::string flagged = "; its bytes may be wrong\n";
    const bool isFlagLine =
        line.rfind("quorlin: ", 0) == 0 && line.size() > flagged.size() &&
        line.compare(line.size() - flagged.size(), flagged.size(), flagged) == 0;
    if (!isFlagLine) err += line;
    start = end + 1;
  }
  if (run.out != progress) return "progress lines differ: " + run.out;
  if (err != shortfalls) return "shortfall lines differ: " + run.err;
  if (run.status != status) return "exit status " + std::to_string(run.status);
  return "";
}

namespace {

// Whether `text` is one JSON document of the shape d88info writes: printable
// ASCII, every string closed, every bracket closed by its own kind, one
// newline at the end. Returns what is wrong, or "".
std::string JsonShapeProblem(const std::string& text) {
  std::string open;
  bool inString = false;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const char ch = text[i];
    if (ch < 0x20 || ch > 0x7E) return "a byte outside printable ASCII in the JSON";
    if (inString) {
      if (ch == '\\') {
        ++i;  // the escaped character
      } else if (ch == '"') {
        inString = false;
      }
      continue;
    }
    if (ch == '"') {
      inString = true;
    } else if (ch == '{' || ch == '[') {
      open.push_back(ch);
    } else if (ch == '}' || ch == ']') {
      if (open.empty() || open.back() != (ch == '}' ? '{' : '[')) return "a bracket out of place";
      open.pop_back();
    }
  }
  if (inString || !open.empty()) return "the JSON document is not closed";
  if (text.empty() || text.back() != '\n' || text[0] != '{') return "not one JSON object";
  return "";
}

}  // namespace

std::string CheckInfo(const std::string& path) {
  const d88test::ProgramResult run = d88test::RunInProcess(RunD88Info, path);
  std::vector<CutExpectation> expected;
  if (!ExpectPlan(path, expected)) return "a regular file did not open";
  bool anyFound = false;
  for (const CutExpectation& cut : expected) anyFound |= cut.found > 0;
  int status = 0;
  if (expected.empty() || !anyFound) {
    // quorlin would write nothing, and d88info says so in place of the rows.
    status = 1;
    const std::string nothing = expected.empty()
                                    ? "\nquorlin would write nothing: no disk image in the file\n"
                                    : "\nquorlin would write nothing: no byte of the 24 outputs "
                                      "is in the image\n";
    const size_t at = run.out.find(nothing);
    if (at == std::string::npos || at + nothing.size() != run.out.size()) {
      return "d88info does not say that quorlin would write nothing";
    }
  }
  for (size_t i = 0; anyFound && i < expected.size(); ++i) {
    const PlannedCut& cut = ExtractionPlan[i];
    if (expected[i].found < cut.length) status = 2;
    // The dry run counts exactly the bytes quorlin's shortfall line counts.
    char line[64];
    std::snprintf(line, sizeof line, "\n%-6.5s %7d %6d  ", cut.name, static_cast<int>(cut.length),
                  static_cast<int>(expected[i].found));
    if (run.out.find(line) == std::string::npos) {
      return std::string("d88info's dry run differs from quorlin for ") + cut.name;
    }
  }
  for (const char ch : run.out) {
    if (ch != '\n' && (ch < 0x20 || ch > 0x7E)) return "d88info wrote a byte that is not printable";
  }
  if (!run.err.empty()) return "d88info complained: " + run.err;
  if (run.status != status) return "d88info exit status " + std::to_string(run.status);
  const d88test::ProgramResult json =
      d88test::RunInProcess(RunD88Info, std::vector<std::string>{"--json", path});
  if (json.status != status) return "d88info --json exit status " + std::to_string(json.status);
  const std::string shape = JsonShapeProblem(json.out);
  if (!shape.empty()) return shape;
  // Each output's X, as quorlin counts it.
  for (size_t i = 0; anyFound && i < expected.size(); ++i) {
    const std::string member = std::string("{\"name\":\"") + ExtractionPlan[i].name +
                               "\",\"length\":" + std::to_string(ExtractionPlan[i].length) +
                               ",\"found\":" + std::to_string(expected[i].found) + ",";
    if (json.out.find(member) == std::string::npos) {
      return std::string("d88info's JSON differs from quorlin for ") + ExtractionPlan[i].name;
    }
  }
  return "";
}

std::vector<std::pair<std::string, Bytes>> SeedInputs() {
  // Sectors of a few bytes keep the seeds small; the walk does not care.
  auto smallTrack = [](int track, int sectors, int size) {
    std::vector<SectorRecord> records;
    for (int r = 1; r <= sectors; ++r) {
      records.push_back({static_cast<uint8_t>(track / 2), static_cast<uint8_t>(track % 2),
                         static_cast<uint8_t>(r), 1, static_cast<uint16_t>(sectors),
                         d88test::PatternData(track, r, size)});
    }
    return records;
  };
  ImageBuilder planTracks;
  for (int track : d88test::kPlanTracks) planTracks.Track(track, smallTrack(track, 16, 8));

  ImageBuilder odd;
  odd.Name("ODD\x01\x7F")
      .MediaType(0x20)
      .Track(0, {{0, 0, 1, 1, 0, Bytes(4, 1)}, {0, 0, 2, 1, 3, Bytes(4, 2)}})
      .Track(1, {{5, 9, 1, 1, 2, Bytes(4, 3)}, {5, 9, 1, 1, 2, Bytes(4, 4)}})
      .Track(2, {{1, 0, 16, 1, 9, Bytes(300, 5)}, {1, 1, 1, 0, 9, Bytes(128, 6)}})
      .TrackEntry(3, 0x80000000u)
      .TrackEntry(4, 0xFFFFFFF0u);

  const Bytes small = ImageBuilder()
                          .Name("SMALL")
                          .Track(0, smallTrack(0, 4, 16))
                          .Track(1, smallTrack(1, 4, 16))
                          .Build();
  return {
      {"bare-header", ImageBuilder().Build()},
      {"small", small},
      {"two-images", d88test::Concat(small, ImageBuilder().MediaType(0x10).Build())},
      {"plan-tracks", planTracks.Build()},
      {"odd-records", odd.Build()},
      {"size-zero", ImageBuilder().ImageSize(0).Track(0, smallTrack(0, 2, 8)).Build()},
  };
}

}  // namespace fuzzcheck
