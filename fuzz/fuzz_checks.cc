#include "fuzz/fuzz_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "d88/d88_image.h"
#include "extract/merge.h"
#include "extract/plan.h"
#include "formats/dump.h"
#include "testing/expected_outputs.h"
#include "testing/in_process.h"
#include "testing/plain_walker.h"
#include "testing/read_faults.h"
#include "testing/run_program.h"
#include "tool/d88info.h"
#include "tool/quorlin.h"

// The programs and the plan, as the tests see them.
using namespace quorlin;  // NOLINT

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

namespace {

// The file's bytes, or none when it cannot be read.
Bytes FileBytes(const std::string& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t part[65536];
  for (size_t got; (got = std::fread(part, 1, sizeof part, file)) > 0;) {
    bytes.insert(bytes.end(), part, part + got);
  }
  std::fclose(file);
  return bytes;
}

// Every track of image `index` of `image` in one sweep, lookups of R 1 to
// 17 and the records listed, against the plain walker's answers.
std::string CompareImage(quorlin::D88Image& image, const d88test::PlainWalker& plain, int32_t index,
                         const char* how) {
  constexpr int32_t kLookups = 17;
  constexpr int32_t kMaxListed = 64;
  const int32_t tracks = quorlin::D88Image::kTrackCount;
  std::vector<quorlin::SectorLookup> lookups(static_cast<size_t>(tracks * kLookups));
  std::vector<quorlin::ChainWalk> walks(static_cast<size_t>(2 * tracks));
  std::vector<std::vector<int64_t>> listed(static_cast<size_t>(tracks));
  struct Listing {
    std::vector<std::vector<int64_t>>* listed;
  } listing{&listed};
  for (int32_t track = 0; track < tracks; ++track) {
    for (int32_t k = 0; k < kLookups; ++k) {
      lookups[static_cast<size_t>(track * kLookups + k)].id = {track / 2, track % 2, k + 1, 1};
    }
    quorlin::ChainWalk& find = walks[static_cast<size_t>(2 * track)];
    find.start = image.TrackOffset(track);
    find.lookups = &lookups[static_cast<size_t>(track * kLookups)];
    find.lookupCount = kLookups;
    quorlin::ChainWalk& list = walks[static_cast<size_t>(2 * track + 1)];
    list.start = find.start;
    list.listing = true;
    list.maxRecords = kMaxListed;
    list.context = &listing;
    list.visit = [](void* context, int32_t walk, int32_t, const quorlin::SectorRecordHeader& record,
                    int32_t, int32_t) {
      (*static_cast<Listing*>(context)->listed)[static_cast<size_t>(walk / 2)].push_back(
          record.offset);
    };
    if (find.start != plain.TrackStart(index, track)) {
      return std::string(how) + ": track " + std::to_string(track) + " starts elsewhere";
    }
  }
  image.Sweep(walks.data(), static_cast<int32_t>(walks.size()));
  for (int32_t track = 0; track < tracks; ++track) {
    const std::string where =
        std::string(how) + ": image " + std::to_string(index) + " track " + std::to_string(track);
    if (listed[static_cast<size_t>(track)] != plain.List(index, track, kMaxListed)) {
      return where + ": the listing differs from the plain walker's";
    }
    for (int32_t k = 0; k < kLookups; ++k) {
      const quorlin::SectorLookup& got = lookups[static_cast<size_t>(track * kLookups + k)];
      const d88test::PlainWalker::Found want = plain.Find(index, track, got.id);
      if (got.result != want.result ||
          (want.result == quorlin::SectorLookupResult::kFound &&
           (got.record.offset != want.offset || got.record.dataInFile != want.dataInFile))) {
        return where + " R " + std::to_string(k + 1) +
               ": the lookup differs from the plain walker's";
      }
    }
  }
  return "";
}

}  // namespace

std::string CompareWithPlainWalker(const std::string& path) {
  const Bytes bytes = FileBytes(path);
  const d88test::PlainWalker plain(bytes);
  quorlin::D88Image byPath;
  quorlin::D88Image inMemory;
  if (!byPath.Open(path.c_str())) return "a regular file did not open";
  inMemory.OpenBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
  for (quorlin::D88Image* image : {&byPath, &inMemory}) {
    const char* how = image == &byPath ? "by path" : "in memory";
    if (image->ImageCount() != plain.ImageCount()) {
      return std::string(how) + ": the image count differs from the plain walker's";
    }
    const int32_t count = image->ImageCount();
    for (int32_t index = 0; index < count; ++index) {
      // Reading every image of a file of 64 would only repeat the work.
      if (index > 1 && index != count - 1) continue;
      if (!image->Select(index)) return std::string(how) + ": an image found did not select";
      const std::string problem = CompareImage(*image, plain, index, how);
      if (!problem.empty()) return problem;
    }
  }
  return "";
}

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
// how many bytes it found in all, and whether those hold one value or more.
struct CutExpectation {
  Bytes bytes;
  int32_t found = 0;
  int32_t firstValue = -1;  // of the bytes found
  bool holdsData = false;   // two values or more among them
  bool flagged = false;     // the dump flags a sector found of it
  bool Filler() const { return firstValue >= 0 && !holdsData; }
  bool CompleteWithData(int32_t length) const { return holdsData && found == length; }
};

// What a run of the plan on one image of a file must do.
struct RunExpectation {
  int32_t imageCount = 0;
  int32_t image = 0;
  std::vector<CutExpectation> cuts;  // empty when no such image is there
  bool anyFound = false;
  bool anyData = false;
  // Of the music blocks, on tracks 48 to 52: bytes found, data, a sector
  // found that the dump flags.
  bool musicFound = false;
  bool musicData = false;
  bool musicFlagged = false;
  int32_t hintImage = -1;  // the image the last line points to, or -1
  int32_t hintCount = 0;
};

// The cuts of the plan on image `index` of `reference`, read sector by
// sector; false when it cannot be made current.
bool ExpectCuts(quorlin::D88Image& reference, int32_t index, std::vector<CutExpectation>& cuts) {
  cuts.clear();
  if (!reference.Select(index)) return false;
  reference.SetSectorRange(kPlanFirstSector, kPlanLastSector);
  for (const PlannedCut& cut : ExtractionPlan) {
    CutExpectation expected;
    expected.bytes.assign(cut.length, 0);
    const int32_t sectorSize = 128 << cut.n;
    int32_t track = cut.track;
    quorlin::SectorId id{cut.c, cut.h, cut.firstR, cut.n};
    for (int32_t at = 0; at < cut.length; at += sectorSize) {
      const int32_t step = std::min(sectorSize, cut.length - at);
      uint8_t* slot = expected.bytes.data() + at;
      const int32_t got = reference.ReadSector(track, id.c, id.h, id.r, id.n, slot, step);
      quorlin::SectorLookup lookup;
      lookup.id = id;
      reference.FindSectors(track, &lookup, 1);
      if (lookup.result == quorlin::SectorLookupResult::kFound) {
        expected.flagged |= FlagsOf(lookup.record, reference.MediaType()) != 0;
      }
      for (int32_t k = 0; k < got; ++k) {
        if (expected.firstValue < 0) expected.firstValue = slot[k];
        expected.holdsData |= slot[k] != expected.firstValue;
      }
      expected.found += got;
      reference.NextSector(&track, &id);
    }
    cuts.push_back(expected);
  }
  return true;
}

// Returns false when the file does not open. `image` -1 is the default.
bool ExpectRun(const std::string& path, int32_t image, RunExpectation* run) {
  quorlin::D88Image reference;
  if (!reference.Open(path.c_str())) return false;
  run->imageCount = reference.ImageCount();
  run->image = image < 0 ? 0 : image;
  if (!ExpectCuts(reference, run->image, run->cuts)) return true;
  int32_t usedCount = 0;
  for (size_t i = 0; i < run->cuts.size(); ++i) {
    run->anyFound |= run->cuts[i].found > 0;
    run->anyData |= run->cuts[i].holdsData;
    if (ExtractionPlan[i].track >= 48 && ExtractionPlan[i].track <= 52) {
      run->musicFound |= run->cuts[i].found > 0;
      run->musicData |= run->cuts[i].holdsData;
      run->musicFlagged |= run->cuts[i].flagged;
    }
    usedCount += run->cuts[i].CompleteWithData(ExtractionPlan[i].length) ? 1 : 0;
  }
  if (run->imageCount < 2 || usedCount == 24) return true;
  std::vector<CutExpectation> other;
  int32_t bestCount = -1;
  for (int32_t index = 0; index < run->imageCount; ++index) {
    if (index == run->image) continue;
    int32_t count = 0;
    if (ExpectCuts(reference, index, other)) {
      for (size_t i = 0; i < other.size(); ++i) {
        count += other[i].CompleteWithData(ExtractionPlan[i].length) ? 1 : 0;
      }
    }
    if (count > bestCount) {
      bestCount = count;
      run->hintImage = index;
    }
  }
  run->hintCount = bestCount;
  if (bestCount <= usedCount) run->hintImage = -1;
  return true;
}

// Whether the run reads the file at `path` as a dump of another format,
// which the checks of D88 input do not model: the decoders' own fuzzers
// and tests check it.
bool DecodedByTheRun(const std::string& path) {
  quorlin::D88Image image;
  if (!image.Open(path.c_str())) return false;
  uint8_t start[quorlin::formats::kFormatMarkBytes] = {};
  const int32_t got = image.ReadFileBytes(0, start, sizeof start);
  return got > 0 &&
         quorlin::formats::FormatOfDump(start, got, image.FileSize(), path.c_str()) !=
             quorlin::formats::DumpFormat::kD88 &&
         !image.StartsAsD88();
}

std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value & 0xFF));
  return text;
}

std::string HintLine(const std::string& path, const RunExpectation& run) {
  if (run.hintImage < 0) return "";
  const std::string image = std::to_string(run.hintImage);
  return "quorlin: " + path + ": image " + image + " holds data for " +
         std::to_string(run.hintCount) + " of the 24 outputs (try --image " + image + ")\n";
}

// The line of quorlin and d88info's words for a file it writes nothing from,
// or "" when it writes the outputs.
std::string WhyNothing(const RunExpectation& run) {
  if (run.imageCount == 0) return "no disk image in the file";
  if (run.image >= run.imageCount) {
    if (run.imageCount == 1) {
      return "no image " + std::to_string(run.image) + " in the file; it holds one image, image 0";
    }
    return "no image " + std::to_string(run.image) + " in the file; its images are numbered 0 to " +
           std::to_string(run.imageCount - 1);
  }
  if (!run.anyFound) return "no byte of the 24 outputs is in the image";
  if (!run.anyData) return "no output holds data in the image, only filler bytes";
  if (run.musicFound && !run.musicData && !run.musicFlagged) {
    return "none of the outputs on tracks 48 to 52 holds data, only filler: this looks like "
           "another disk";
  }
  return "";
}

// Whether --force writes the outputs all the same: an image of filler, or
// one that looks like another disk.
bool ForceWrites(const RunExpectation& run) {
  return !run.cuts.empty() && run.anyFound && !WhyNothing(run).empty();
}

// Runs `entry` in process and checks that it read at most 2x the file plus
// 1 MiB, in at most size / 4 KiB + 10,000 system reads, and wrote at most
// `outputFactor` times the file plus `outputSlack` bytes.
std::string RunBounded(int (*entry)(int, char**), const std::vector<std::string>& args,
                       const std::string& path, int64_t outputFactor, int64_t outputSlack,
                       d88test::ProgramResult* result) {
  const int64_t size = static_cast<int64_t>(d88test::ReadFile(path).size());
  int64_t bytes = 0;
  int64_t reads = 0;
  {
    const d88test::ReadCounter counter;
    *result = d88test::RunInProcess(entry, args);
    bytes = counter.bytes();
    reads = counter.reads();
  }
  if (bytes > 2 * size + (1 << 20)) return "read " + std::to_string(bytes) + " bytes";
  if (reads > size / 4096 + 10000) return std::to_string(reads) + " system reads";
  if (static_cast<int64_t>(result->out.size()) > outputFactor * size + outputSlack) {
    return "wrote " + std::to_string(result->out.size()) + " bytes";
  }
  return "";
}

std::vector<std::string> Arguments(const std::string& path, int32_t image) {
  if (image < 0) return {path};
  return {"--image", std::to_string(image), path};
}

}  // namespace

namespace {

// Checks one run of quorlin on `path` in an empty directory, with --force
// or not, against `expected`.
std::string CheckRun(const std::string& path, int32_t image, bool force,
                     const RunExpectation& expected) {
  // What an earlier input left must not pass for this one's outputs.
  for (const PlannedCut& cut : ExtractionPlan) unlink(cut.name);
  std::vector<std::string> args = Arguments(path, image);
  if (force) args.insert(args.begin(), "--force");
  d88test::ProgramResult run;
  const std::string bounds = RunBounded(RunQuorlin, args, path, 0, 1 << 16, &run);
  if (!bounds.empty()) return "quorlin " + bounds;
  const std::string why = WhyNothing(expected);
  if (!why.empty() && !(force && ForceWrites(expected))) {
    // The wrong file, or the wrong image, writes nothing.
    for (const PlannedCut& cut : ExtractionPlan) {
      if (access(cut.name, F_OK) == 0) return std::string(cut.name) + " written, but: " + why;
    }
    if (run.out != "") return "progress lines, but " + why + ": " + run.out;
    const bool saysNothingWritten = !expected.cuts.empty();
    std::string err = "quorlin: " + path + ": " + why +
                      (ForceWrites(expected) ? "; nothing written (--force writes them)\n"
                       : saysNothingWritten  ? "; nothing written\n"
                                             : "\n") +
                      HintLine(path, expected);
    // A disk refused where no image points elsewhere says where to look.
    if (ForceWrites(expected) && expected.hintImage < 0) {
      std::string arguments = image > 0 ? "--image " + std::to_string(image) + " " : "";
      err += "quorlin: " + path + ": d88info " + arguments + path + " shows what the image holds\n";
    }
    if (run.err != err) return why + ", but: " + run.err;
    return run.status == 1 ? "" : "exit status " + std::to_string(run.status);
  }
  std::string progress;
  std::string lines;
  int status = 0;
  for (size_t i = 0; i < expected.cuts.size(); ++i) {
    const PlannedCut& cut = ExtractionPlan[i];
    const CutExpectation& cutExpected = expected.cuts[i];
    if (d88test::ReadFile(cut.name) != cutExpected.bytes) {
      return std::string(cut.name) + " does not hold what the image has, zero-filled";
    }
    progress += std::string("cutting ... ") + cut.name + "\n";
    if (cutExpected.Filler()) {
      // One byte found has words of its own.
      std::string count = ": the 1 byte found is ";
      if (cutExpected.found != 1) {
        count = ": all " + std::to_string(cutExpected.found) +
                (cutExpected.found < cut.length ? " bytes found are " : " bytes are ");
      }
      lines += "quorlin: " + std::string(cut.name) + count + Hex(cutExpected.firstValue) +
               ": filler, perhaps the wrong disk or an area formatted and never written\n";
    }
    if (cutExpected.found < cut.length) {
      lines += d88test::ShortfallLine(cut.name, cutExpected.found, cut.length);
      status = 2;
    }
  }
  lines += HintLine(path, expected);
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
  if (err != lines) return "the lines on standard error differ: " + run.err;
  if (run.status != status) return "exit status " + std::to_string(run.status);
  return "";
}

}  // namespace

std::string CheckPlan(const std::string& path, int32_t image) {
  if (DecodedByTheRun(path)) return "";
  RunExpectation expected;
  if (!ExpectRun(path, image, &expected)) return "a regular file did not open";
  for (const bool force : {false, true}) {
    const std::string problem = CheckRun(path, image, force, expected);
    if (!problem.empty()) return (force ? "with --force: " : "") + problem;
  }
  return "";
}

namespace {

// How many times `needle` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; at += needle.size()) {
    ++count;
  }
  return count;
}

// Whether `text` is what a terminal shows as it is: lines of printable
// ASCII and valid UTF-8 (a decoded disk name), with no C0 or C1 control
// and no DEL.
bool PrintableText(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead != '\n' && (lead < 0x20 || lead == 0x7F)) return false;
      ++i;
      continue;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    uint32_t point = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3F);
    }
    const uint32_t least = length == 2 ? 0xA0 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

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

std::string CheckInfo(const std::string& path, int32_t image) {
  d88test::ProgramResult run;
  std::string bounds = RunBounded(RunD88Info, Arguments(path, image), path, 4, 512 << 10, &run);
  if (!bounds.empty()) return "d88info " + bounds;
  if (DecodedByTheRun(path)) return "";
  RunExpectation expected;
  if (!ExpectRun(path, image, &expected)) return "a regular file did not open";
  // quorlin in an empty directory and d88info come to the same verdict.
  const std::string why = WhyNothing(expected);
  const bool showsOutputs = why.empty() || (expected.anyFound && !expected.cuts.empty());
  int status = why.empty() ? 0 : 1;
  if (!why.empty()) {
    const std::string nothing = "quorlin would write nothing: " + why + "\n";
    if (run.out.find(nothing) == std::string::npos) {
      return "d88info does not say that " + nothing;
    }
    // Without outputs, that line ends the answer: the tracks, if any, follow.
    const size_t at = run.out.find("\n" + nothing);
    const size_t after = at + 1 + nothing.size();
    if (!showsOutputs &&
        (at == std::string::npos ||
         (after != run.out.size() && run.out.compare(after, 17, "\ntracks of image ") != 0))) {
      return "d88info's answer does not end with: " + nothing;
    }
  }
  for (size_t i = 0; showsOutputs && i < expected.cuts.size(); ++i) {
    const PlannedCut& cut = ExtractionPlan[i];
    if (why.empty() && expected.cuts[i].found < cut.length) status = 2;
    // The dry run counts exactly the bytes quorlin's shortfall line counts.
    char line[64];
    std::snprintf(line, sizeof line, "\n%-6.5s %7d %6d  ", cut.name, static_cast<int>(cut.length),
                  static_cast<int>(expected.cuts[i].found));
    if (run.out.find(line) == std::string::npos) {
      return std::string("d88info's dry run differs from quorlin for ") + cut.name;
    }
  }
  if (!PrintableText(run.out)) return "d88info wrote a byte that is not printable";
  if (!run.err.empty()) return "d88info complained: " + run.err;
  if (run.status != status) return "d88info exit status " + std::to_string(run.status);
  std::vector<std::string> jsonArgs = Arguments(path, image);
  jsonArgs.insert(jsonArgs.begin(), "--json");
  d88test::ProgramResult json;
  bounds = RunBounded(RunD88Info, jsonArgs, path, 16, 1 << 20, &json);
  if (!bounds.empty()) return "d88info --json " + bounds;
  // Every track tells the length of its walk and where it first meets a
  // lower track's listing.
  if (Occurrences(json.out, "\"recordCount\":") != Occurrences(json.out, "\"firstShared\":")) {
    return "a track of the JSON lacks recordCount or firstShared";
  }
  // Every image's name gives its decoded text or null.
  if (Occurrences(json.out, "\"outputsWithData\":") != Occurrences(json.out, ",\"decoded\":")) {
    return "an image's name in the JSON lacks decoded";
  }
  if (json.status != status) return "d88info --json exit status " + std::to_string(json.status);
  const std::string shape = JsonShapeProblem(json.out);
  if (!shape.empty()) return shape;
  const std::string exit =
      "\"quorlin\":{\"exitStatus\":" + std::to_string(why.empty() ? 0 : 1) + ",";
  if (why.empty()) {
    // quorlin's own status in an empty directory: 2 for a short output.
    bool anyShort = false;
    for (size_t i = 0; i < expected.cuts.size(); ++i) {
      anyShort |= expected.cuts[i].found < ExtractionPlan[i].length;
    }
    const std::string exitShort =
        "\"quorlin\":{\"exitStatus\":" + std::to_string(anyShort ? 2 : 0) + ",";
    if (json.out.find(exitShort) == std::string::npos) return "the JSON's exit status differs";
  } else if (json.out.find(exit) == std::string::npos) {
    return "the JSON's exit status differs";
  }
  // Each output's X, as quorlin counts it, and whether it holds data.
  for (size_t i = 0; showsOutputs && i < expected.cuts.size(); ++i) {
    const std::string member =
        std::string("{\"name\":\"") + ExtractionPlan[i].name +
        "\",\"length\":" + std::to_string(ExtractionPlan[i].length) +
        ",\"found\":" + std::to_string(expected.cuts[i].found) +
        ",\"complete\":" + (expected.cuts[i].found >= ExtractionPlan[i].length ? "true" : "false") +
        ",\"holdsData\":" + (expected.cuts[i].holdsData ? "true" : "false") + ",\"filler\":" +
        (expected.cuts[i].Filler() ? std::to_string(expected.cuts[i].firstValue) : "null") + ",";
    if (json.out.find(member) == std::string::npos) {
      return std::string("d88info's JSON differs from quorlin for ") + ExtractionPlan[i].name;
    }
  }
  // A scan of the file agrees: the image's line says what d88info says,
  // and that quorlin would cut it where it would write its outputs.
  const d88test::ProgramResult scan =
      d88test::RunInProcess(RunD88Info, std::vector<std::string>{"--scan", path});
  if (!expected.cuts.empty()) {
    const std::string head = path + ": image " + std::to_string(expected.image) + ": ";
    const size_t at = scan.out.find(head);
    if (at == std::string::npos) {
      // Only a failed read takes the image's line.
      if (run.err.empty()) return "the scan has no line for the image: " + scan.out;
    } else {
      const std::string line = scan.out.substr(at, scan.out.find('\n', at) - at);
      const bool cut = line.compare(head.size(), 22, "quorlin would cut it: ") == 0;
      if (cut != (why.empty() && run.err.empty())) return "the scan's cut differs: " + line;
      if (!why.empty() && line.find("quorlin would write nothing: " + why) == std::string::npos) {
        return "the scan's line differs: " + line;
      }
    }
  }
  return "";
}

namespace {

// One dump of a merge as the reference sees it: each slot's copy.
struct ReferenceCopy {
  bool present = false;
  Bytes bytes;  // what the file holds of it
  bool flagged = false;
};

// The merge rule, written again as plainly as it reads: the label and the
// bytes of one sector of `size` from the copies, in dump order.
std::pair<MergeLabel, Bytes> ReferenceRule(const std::vector<ReferenceCopy>& copies, int32_t size) {
  const size_t full = static_cast<size_t>(size);
  std::vector<size_t> good;
  std::vector<size_t> whole;
  for (size_t d = 0; d < copies.size(); ++d) {
    if (!copies[d].present || copies[d].bytes.size() < full) continue;
    whole.push_back(d);
    if (!copies[d].flagged) good.push_back(d);
  }
  // The value most of `among` hold; a tie to the earliest dump's.
  auto most = [&](const std::vector<size_t>& among) {
    size_t best = among[0];
    size_t bestCount = 0;
    for (size_t d : among) {
      size_t count = 0;
      for (size_t e : among) count += copies[e].bytes == copies[d].bytes;
      if (count > bestCount) {
        best = d;
        bestCount = count;
      }
    }
    return copies[best].bytes;
  };
  auto allSame = [&](const std::vector<size_t>& among) {
    for (size_t d : among) {
      if (copies[d].bytes != copies[among[0]].bytes) return false;
    }
    return true;
  };
  if (!good.empty() && !allSame(good)) return {MergeLabel::kConflict, most(good)};
  if (!good.empty()) {
    return {good[0] == 0 ? MergeLabel::kGoodInFirst : MergeLabel::kTakenFrom,
            copies[good[0]].bytes};
  }
  if (whole.size() >= 2 && allSame(whole))
    return {MergeLabel::kFlaggedSame, copies[whole[0]].bytes};
  if (whole.size() >= 3) {
    Bytes voted(full);
    for (size_t i = 0; i < full; ++i) {
      std::map<uint8_t, size_t> counts;
      size_t top = 0;
      for (size_t d : whole) top = std::max(top, ++counts[copies[d].bytes[i]]);
      for (size_t d : whole) {
        if (counts[copies[d].bytes[i]] == top) {
          voted[i] = copies[d].bytes[i];
          break;
        }
      }
    }
    return {MergeLabel::kVoted, voted};
  }
  if (!whole.empty()) return {MergeLabel::kFlagged, copies[whole[0]].bytes};
  int longest = -1;
  for (size_t d = 0; d < copies.size(); ++d) {
    if (copies[d].present &&
        (longest < 0 ||
         copies[d].bytes.size() > copies[static_cast<size_t>(longest)].bytes.size())) {
      longest = static_cast<int>(d);
    }
  }
  if (longest >= 0) return {MergeLabel::kShort, copies[static_cast<size_t>(longest)].bytes};
  return {MergeLabel::kMissing, Bytes()};
}

// Image 0 of `path`, read as quorlin reads it.
struct ReadDump {
  quorlin::D88Image reader;
  std::unique_ptr<PlanSalvage> salvage = std::make_unique<PlanSalvage>();
  Bytes area = Bytes(static_cast<size_t>(kPlanBytes));
  bool read = false;
  explicit ReadDump(const std::string& path) {
    if (!reader.Open(path.c_str()) || !reader.Select(0)) return;
    SalvagePlan(reader, area.data(), salvage.get());
    read = true;
  }
};

}  // namespace

std::string CheckMerge(const std::string& path, uint32_t seed) {
  if (DecodedByTheRun(path)) return "";
  ReadDump first(path);
  if (!first.read) return "";
  // Three copies of the input altered at chosen sectors, so that each
  // label can come up: per sector, what each copy does to it (a byte
  // changed, the status set), by the kind the seed gives it.
  const Bytes original = d88test::ReadFile(path);
  std::vector<Bytes> copies(3, original);
  for (int32_t i = 0; i < kPlanSlotCount; ++i) {
    const SalvagedSlot& slot = first.salvage->slots[i];
    if (!slot.found || slot.delivered == 0) continue;
    const size_t data = static_cast<size_t>(slot.record.offset) + 16;
    const size_t byte =
        data + (seed + static_cast<uint32_t>(i)) % static_cast<uint32_t>(slot.delivered);
    auto flip = [&](size_t copy, size_t at) {
      if (at < copies[copy].size()) copies[copy][at] ^= static_cast<uint8_t>(1u + copy);
    };
    auto flag = [&](size_t copy) {
      if (data - 8 < copies[copy].size()) copies[copy][data - 8] = 0xB0;
    };
    switch ((seed + static_cast<uint32_t>(i) * 104729u) % 7u) {
      case 1: flag(0), flag(1), flag(2), flip(0, byte), flip(1, byte + 1); break;  // voted
      case 2: flag(0), flag(1), flag(2); break;                                    // the same
      case 3: flip(1, byte); break;                                                // conflict
      case 4: flag(0); break;                                                      // taken
      case 5: flag(0), flag(1), flip(0, byte); break;                              // flagged
      default: break;
    }
  }
  std::vector<std::string> paths = {path};
  for (size_t copy = 0; copy < copies.size(); ++copy) {
    paths.push_back(path + ".copy" + std::to_string(copy + 1));
    if (!d88test::WriteFile(paths.back(), copies[copy])) return "a copy could not be written";
  }
  // Merges of two, three and four dumps, with and without the input.
  const std::vector<std::vector<size_t>> merges = {
      {0, 1}, {1, 2}, {1, 2, 3}, {2, 3, 0}, {0, 1, 2, 3}};
  for (const std::vector<size_t>& which : merges) {
    const size_t count = which.size();
    std::vector<std::unique_ptr<ReadDump>> dumps;
    std::vector<DumpRead> reads;
    for (size_t k = 0; k < count; ++k) {
      dumps.push_back(std::make_unique<ReadDump>(paths[which[k]]));
      if (!dumps.back()->read) return "a copy did not open";
      reads.push_back(DumpRead{dumps.back()->salvage->slots, dumps.back()->area.data()});
    }
    auto merged = std::make_unique<MergedPlan>();
    Bytes area(static_cast<size_t>(kPlanBytes));
    MergeDumps(reads.data(), static_cast<int32_t>(count), area.data(), merged.get());
    for (const SalvagedOutput& output : merged->salvage.outputs) {
      const size_t base = static_cast<size_t>(output.run - area.data());
      for (int32_t s = 0; s < output.slotCount; ++s) {
        const int32_t i = output.firstSlot + s;
        std::vector<ReferenceCopy> copies(count);
        for (size_t k = 0; k < count; ++k) {
          const SalvagedSlot& slot = dumps[k]->salvage->slots[i];
          if (!slot.found || slot.readError != 0) continue;
          copies[k].present = true;
          copies[k].flagged = slot.flags != 0;
          const uint8_t* bytes = dumps[k]->area.data() + base + static_cast<size_t>(slot.at);
          copies[k].bytes.assign(bytes, bytes + slot.delivered);
        }
        const SalvagedSlot& slot = merged->salvage.slots[i];
        const auto [label, bytes] = ReferenceRule(copies, slot.size);
        Bytes expected = bytes;
        expected.resize(static_cast<size_t>(slot.size), 0);
        const uint8_t* got = area.data() + base + static_cast<size_t>(slot.at);
        if (merged->labels[i] != label || !std::equal(expected.begin(), expected.end(), got) ||
            slot.delivered != static_cast<int32_t>(bytes.size())) {
          return std::string(output.cut->name) + " slot " + std::to_string(s) + " of " +
                 std::to_string(count) + " dumps differs from the rule";
        }
      }
    }
  }
  // d88info's report of the merge of all four: bounded by their sizes
  // together, however many they are.
  const int64_t total = 4 * static_cast<int64_t>(original.size());
  for (const char* form : {"", "--map", "--json"}) {
    std::vector<std::string> args = {"--merge"};
    if (form[0] != '\0') args.insert(args.begin(), form);
    args.insert(args.end(), paths.begin(), paths.end());
    const d88test::ProgramResult report = d88test::RunInProcess(RunD88Info, args);
    const bool json = std::string(form) == "--json";
    const int64_t allowed = json ? 16 * total + (1 << 20) : 4 * total + (512 << 10);
    if (static_cast<int64_t>(report.out.size()) > allowed) {
      return std::string("d88info --merge ") + form + " wrote " +
             std::to_string(report.out.size()) + " bytes";
    }
  }
  for (size_t k = 1; k < paths.size(); ++k) unlink(paths[k].c_str());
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
  ImageBuilder fillerTracks;
  for (int track : d88test::kPlanTracks) {
    auto records = smallTrack(track, 16, 8);
    for (SectorRecord& record : records) record.data.assign(8, 0xE5);
    fillerTracks.Track(track, records);
  }
  const Bytes filler = fillerTracks.Build();
  return {
      {"bare-header", ImageBuilder().Build()},
      {"filler", filler},
      {"filler-then-data", d88test::Concat(filler, planTracks.Build())},
      {"small", small},
      {"two-images", d88test::Concat(small, ImageBuilder().MediaType(0x10).Build())},
      {"plan-tracks", planTracks.Build()},
      {"odd-records", odd.Build()},
      {"size-zero", ImageBuilder().ImageSize(0).Track(0, smallTrack(0, 2, 8)).Build()},
  };
}

}  // namespace fuzzcheck
