// quorlin on every prefix of a complete image that matters: every cut point
// in the image header and in the first records, and every byte of every
// sector header with a few points inside its data.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "testing/d88_builder.h"
#include "testing/expected_outputs.h"
#include "testing/in_process.h"
#include "testing/temp_dir.h"

namespace d88test {
namespace {

constexpr int kHeaderSize = 0x2B0;
constexpr int kRecordSize = 16 + 256;

// The tracks quorlin reads, laid out in order after the header.
ImageBuilder PlanTracksImage() {
  ImageBuilder image;
  for (int track : kPlanTracks) image.Track(track, StandardTrack(track));
  return image;
}

// Where record R `r` of track `track` starts in the file.
long RecordStart(int track, int r) {
  const long slot =
      std::find(std::begin(kPlanTracks), std::end(kPlanTracks), track) - std::begin(kPlanTracks);
  return kHeaderSize + (slot * 16 + (r - 1)) * kRecordSize;
}

// What quorlin must print and write for the first `length` bytes of the
// image at `path`: nothing without a whole image header, without a byte
// of any output, without an output that holds two byte values or, where
// bytes of the music blocks were found, without one of them that does; and
// otherwise each sector's slot holds what arrived of it: all of it, the
// part before the end of the file, or nothing when its header did not
// arrive whole. An output whose bytes that arrived have one value is said
// to be filler.
struct Expectation {
  std::map<std::string, Bytes> outputs;
  std::string out;
  std::string err;
  int status = 0;
};

Expectation Expect(const std::string& path, long length) {
  Expectation expected;
  if (length < kHeaderSize) {
    expected.err = "quorlin: " + path + ": no disk image in the file\n";
    expected.status = 1;
    return expected;
  }
  expected.out = AllProgressLines();
  bool anyFound = false;
  bool anyData = false;
  bool musicFound = false;
  bool musicData = false;
  for (const ExpectedOutput& output : kExpectedOutputs) {
    Bytes data(output.bytes, 0);
    std::set<uint8_t> values;
    int found = 0;
    int track = output.track;
    int r = output.firstR;
    for (int at = 0; at < output.bytes; at += 256) {
      const long dataStart = RecordStart(track, r) + 16;
      if (length >= dataStart) {
        const long arrived = std::min(length - dataStart, 256L);
        const Bytes sector = PatternData(track, r, static_cast<int>(arrived));
        std::copy(sector.begin(), sector.end(), data.begin() + at);
        values.insert(sector.begin(), sector.end());
        found += static_cast<int>(arrived);
      }
      if (r == 16) {
        ++track;
        r = 1;
      } else {
        ++r;
      }
    }
    expected.outputs[output.name] = data;
    if (values.size() == 1) {
      const char* hex = "0123456789ABCDEF";
      const int value = *values.begin();
      const std::string filler = std::string("0x") + hex[value >> 4] + hex[value & 15];
      // One byte found is "the 1 byte found is".
      const std::string all =
          found == 1 ? "the 1 byte found is "
                     : "all " + std::to_string(found) +
                           (found < output.bytes ? " bytes found are " : " bytes are ");
      expected.err += "quorlin: " + std::string(output.name) + ": " + all + filler +
                      ": filler, perhaps the wrong disk or an area formatted and never written\n";
    }
    anyData |= values.size() > 1;
    if (found < output.bytes) {
      expected.err += ShortfallLine(output.name, found, output.bytes);
      expected.status = 2;
    }
    anyFound |= found > 0;
    // The music blocks, on tracks 48 to 52.
    if (output.track >= 48) {
      musicFound |= found > 0;
      musicData |= values.size() > 1;
    }
  }
  if (!anyFound) {
    expected = Expectation();
    expected.err =
        "quorlin: " + path + ": no byte of the 24 outputs is in the image; nothing written\n";
    expected.status = 1;
  } else if (!anyData || (musicFound && !musicData)) {
    // A cut that leaves only one byte value of every music block found
    // leaves no sign of the disk the plan is for.
    expected = Expectation();
    expected.err = "quorlin: " + path +
                   (!anyData ? ": no output holds data in the image, only filler bytes"
                             : ": none of the outputs on tracks 48 to 52 holds data, only "
                               "filler: this looks like another disk") +
                   "; nothing written (--force writes them)\n" + LookLine(path, path);
    expected.status = 1;
  }
  return expected;
}

std::set<long> CutPoints(long size) {
  std::set<long> points;
  for (long at = 0; at <= kHeaderSize + 2 * kRecordSize; ++at) points.insert(at);
  for (long record = kHeaderSize; record < size; record += kRecordSize) {
    for (long at = 0; at <= 16; ++at) points.insert(record + at);
    for (long at : {17, 144, 271}) points.insert(record + at);
  }
  points.insert(size);
  return points;
}

TEST(TruncationTest, EveryCutGivesFullOutputsZerosAndTheShortfall) {
  const Bytes whole = PlanTracksImage().Build();
  TempDir input(TempDir::Where::kMemory);
  TempDir work(TempDir::Where::kMemory);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(work.path().c_str()), 0);
  const std::string path = input.File("image.d88");
  ASSERT_TRUE(WriteFile(path, whole));
  const std::set<long> points = CutPoints(static_cast<long>(whole.size()));
  for (auto point = points.rbegin(); point != points.rend(); ++point) {
    const long length = *point;
    SCOPED_TRACE(length);
    ASSERT_EQ(truncate(path.c_str(), length), 0);
    // A file too short for an image, or for a byte of an output, writes
    // nothing, and an output of which no byte is found replaces no file:
    // clear out what the longer cuts wrote.
    for (const ExpectedOutput& output : kExpectedOutputs) unlink(output.name);
    const ProgramResult result = RunQuorlinInProcess(path);
    const Expectation expected = Expect(path, length);
    ASSERT_EQ(result.status, expected.status);
    ASSERT_EQ(result.out, expected.out);
    ASSERT_EQ(result.err, expected.err);
    ASSERT_EQ(DirectoryContents(work.path()), expected.outputs);
  }
  ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
}  // namespace d88test
