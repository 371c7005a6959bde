/*
 * Checks the D88 reader by building disk images as byte vectors, writing them to files in a
 * temporary directory, opening them and comparing what the reader gives with bytes and offsets
 * worked out from the same inputs. A fixture holds the directory, the reader under test and a copy
 * of the bytes opened last; derived fixtures add injected read failures and a check of the
 * multi-walk sweep against a separate simple walker. Opening does not make an image current, so
 * tests that read sectors through the current image open first and select next. Output buffers are
 * mostly filled with a marker value beforehand, so that bytes a read must leave alone are checked
 * along with those it writes.
 */
#include "d88/d88_image.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "testing/d88_builder.h"
#include "testing/plain_walker.h"
#include "testing/read_faults.h"
#include "testing/temp_dir.h"

using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::PatternData;
using d88test::SectorRecord;
using d88test::StandardTrack;

namespace {

// Filler put into output buffers before a read. Where it is still there afterwards, the reader
// wrote nothing, which is how the tests tell a short read from one that also wrote past its count.
constexpr uint8_t kUntouched = 0xEE;

// The errors Open gives, as each system numbers them.
#ifdef _WIN32
constexpr quorlin::platform::Error kNoSuchFile = ERROR_FILE_NOT_FOUND;
constexpr quorlin::platform::Error kIsADirectory = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
#else
constexpr quorlin::platform::Error kNoSuchFile = ENOENT;
constexpr quorlin::platform::Error kIsADirectory = EISDIR;
#endif

// Moves `file` to `offset`, which may lie past 2 GiB.
bool SeekTo(std::FILE* file, int64_t offset) {
#ifdef _WIN32
  // The 64-bit seek is needed because `long`, which plain fseek takes, has 32 bits on Windows and
  // cannot hold offsets past 2 GiB.
  return _fseeki64(file, offset, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Names a parameterised case after its `what`.
struct CaseName {
  // A template, because gtest passes a different info type for each parameter type; it fits a case
  // struct with a `what` that converts to a string.
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.what;
    for (char& ch : name) {
      // Gtest takes only letters, digits and underscores in a case name, so "size 0 counts once"
      // becomes "size_0_counts_once". Two descriptions that differ only in punctuation would end
      // up equal, and names must be unique within a suite. The cast keeps a negative `char` out of
      // isalnum, which is undefined for it.
      if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
  }
};

// An image with no tracks whose size field says `imageSize`, whatever the length of the bytes
// themselves. Joining several with sizes that do not agree with their length drives the scan for
// the next image.
Bytes Header(uint32_t imageSize) { return ImageBuilder().ImageSize(imageSize).Build(); }

// Base of the fixtures here. A gtest ASSERT inside a helper returns from that helper only, so a
// test goes on after a failed open unless it checks for itself.
class D88ImageTest : public ::testing::Test {
 protected:
  // Writes `bytes` to a new file in the test's directory and opens it.
  void OpenBytes(const Bytes& bytes) {
    // The counter gives a new name each time, so the file the reader still has open from an
    // earlier call is not overwritten while the new one is written. Tests also rely on the names:
    // the first file is image0.d88, the latest image<files_ - 1>.d88.
    const std::string path = dir_.File("image" + std::to_string(files_++) + ".d88");
    ASSERT_TRUE(d88test::WriteFile(path, bytes));
    ASSERT_TRUE(image_.Open(path.c_str()));
    // Kept for the checks that walk the bytes without the reader. It is set last, so after a
    // failed open it still holds the bytes of the previous file.
    bytes_ = bytes;
  }

  // Selecting is a step of its own because opening leaves the current image as it was; without it
  // the sector reads would find nothing.
  void OpenAndSelect(const Bytes& bytes) {
    OpenBytes(bytes);
    ASSERT_TRUE(image_.Select(0));
  }

  // The sector's data as ReadSector delivers it into a 256-byte buffer.
  Bytes Sector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n = 1,
               int32_t maxBytes = 256) {
    // The buffer has 256 bytes whatever `maxBytes` is, so a caller must not ask for more than 256.
    Bytes buffer(256, kUntouched);
    const int32_t got = image_.ReadSector(track, c, h, r, n, buffer.data(), maxBytes);
    // Cuts the buffer to the bytes delivered, so that a comparison checks length and content at
    // once. A count of 0 or less gives an empty result instead of being turned into a huge size.
    buffer.resize(got > 0 ? got : 0);
    return buffer;
  }

  // Declared before the reader, so it is destroyed after it: the reader closes its file while the
  // directory object still exists.
  d88test::TempDir dir_;
  int files_ = 0;
  Bytes bytes_;  // the file opened last
  // One reader serves a whole test, so opening again also checks that nothing of the file before
  // it stays behind.
  quorlin::D88Image image_;
};

// --- Finding the images -----------------------------------------------------

struct ScanCase {
  const char* what;
  Bytes file;
  // The number of images the scan must count; above 0, the first must also be selectable.
  int32_t images;
};

// Gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the case
// type. Without it a failure would print the case as a dump of its contents.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.what; }

class ScanTest : public D88ImageTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, FindsImages) {
  OpenBytes(GetParam().file);
  EXPECT_EQ(image_.ImageCount(), GetParam().images);
  // Selecting image 0 must succeed exactly when the scan found something, which ties the count to
  // what the reader will open.
  EXPECT_EQ(image_.Select(0), GetParam().images > 0);
}

// A header takes 0x2B0 = 688 bytes. Read as signed, 0xFFFFFD50 is -688, so from the second image
// at 688 it would lead back to offset 0 and the same two images without end; 0xFFFFF000 is -4096
// and would lead to offset -3408. In both cases the image with that size still counts, and the
// scan ends after it, giving 2. The size 0x7FFFFFFF leads far past these 1376 bytes, so only the
// first header counts there.
INSTANTIATE_TEST_SUITE_P(
    Files, ScanTest,
    ::testing::Values(
        ScanCase{"empty file", {}, 0}, ScanCase{"header one byte short", Bytes(0x2AF, 0), 0},
        ScanCase{"one bare header", Header(0x2B0), 1},
        ScanCase{"two images", d88test::Concat(Header(0x2B0), Header(0x2B0)), 2},
        ScanCase{"second header truncated", d88test::Concat(Header(0x2B0), Bytes(0x2AF, 0)), 1},
        // An image smaller than its header ends the scan after it: a size of
        // 0 would find it again and again, a negative one an earlier image.
        ScanCase{"size 0 counts once", d88test::Concat(Header(0), Header(0x2B0)), 1},
        ScanCase{"size below the header counts once", d88test::Concat(Header(0x2AF), Header(0x2B0)),
                 1},
        ScanCase{
            "negative size counts once",
            d88test::Concat(d88test::Concat(Header(0x2B0), Header(0xFFFFFD50u)), Header(0x2B0)), 2},
        ScanCase{"size with the top bit set ends the scan", Header(0x80000000u), 1},
        ScanCase{"size pointing before the file ends the scan",
                 d88test::Concat(Header(0x2B0), Header(0xFFFFF000u)), 2},
        ScanCase{"size leading past 32-bit offsets ends the scan",
                 d88test::Concat(Header(0x7FFFFFFF), Header(0x2B0)), 1}),
    CaseName());

// The file holds one image more than the reader has room for. The 65th must be neither counted nor
// reported as a header that could not be read.
TEST_F(D88ImageTest, ScanStopsAtSixtyFourImages) {
  Bytes file;
  for (int i = 0; i < 65; ++i) file = d88test::Concat(file, Header(0x2B0));
  OpenBytes(file);
  EXPECT_EQ(image_.ImageCount(), 64);
  // Every header read: none unread.
  EXPECT_EQ(image_.UnreadHeader(), -1);
  EXPECT_EQ(image_.HeaderError(), 0);
  // Indices run from 0, so 63 is the last of 64, and 64 is refused although the file does have an
  // image there.
  EXPECT_TRUE(image_.Select(63));
  EXPECT_FALSE(image_.Select(64));
}

// Both images have a sector with the same ID on track 0 but with different patterns, so the data
// alone shows which image's track table a read used.
TEST_F(D88ImageTest, SelectReadsTheChosenImage) {
  const Bytes first = ImageBuilder().Name("FIRST").MediaType(0x10).StandardTracks(0, 1).Build();
  const Bytes second = ImageBuilder()
                           .Name("SECOND")
                           .MediaType(0x20)
                           .Track(0, {{0, 0, 1, 1, 1, PatternData(99, 1, 256)}})
                           .Build();
  OpenBytes(d88test::Concat(first, second));
  ASSERT_EQ(image_.ImageCount(), 2);

  EXPECT_EQ(image_.ImageOffset(0), 0);
  // The second image starts where the first one's size field says the first ends.
  EXPECT_EQ(image_.ImageOffset(1), static_cast<int32_t>(first.size()));
  EXPECT_EQ(image_.ImageOffset(2), -1);
  EXPECT_EQ(image_.ImageOffset(-1), -1);
  // Offsets are known from the scan, while the size belongs to the current image, and none has
  // been selected yet.
  EXPECT_EQ(image_.ImageSize(), 0);

  ASSERT_TRUE(image_.Select(1));
  EXPECT_EQ(image_.ImageSize(), static_cast<int32_t>(second.size()));
  EXPECT_STREQ(image_.DiskName(), "SECOND");
  EXPECT_EQ(image_.MediaType(), 0x20);
  EXPECT_EQ(Sector(0, 0, 0, 1), PatternData(99, 1, 256));

  // Going back from the second image to the first must replace its name, media type and track
  // table, not add to them.
  ASSERT_TRUE(image_.Select(0));
  EXPECT_STREQ(image_.DiskName(), "FIRST");
  EXPECT_EQ(image_.MediaType(), 0x10);
  EXPECT_EQ(Sector(0, 0, 0, 1), PatternData(0, 1, 256));
}

TEST_F(D88ImageTest, BadSelectLeavesNoImageCurrent) {
  OpenAndSelect(ImageBuilder().Name("DISK").MediaType(0x10).StandardTracks(0, 0).Build());
  // Index 1 is one past the only image, and the extremes of the 32-bit range would show a range
  // check that overflows.
  for (int32_t index : {-1, 1, INT32_MIN, INT32_MAX}) {
    // Selected anew in each round, so that the failing call after it has a name, a media type and
    // a track table to clear.
    ASSERT_TRUE(image_.Select(0));
    EXPECT_FALSE(image_.Select(index)) << index;
    EXPECT_STREQ(image_.DiskName(), "");
    EXPECT_EQ(image_.MediaType(), -1);
    EXPECT_TRUE(Sector(0, 0, 0, 1).empty());
  }
}

TEST_F(D88ImageTest, SelectFailsOnAHeaderTheFileNoLongerHolds) {
  // With 80 tracks of one 272-byte record each, the second header starts at 688 + 80 * 272 =
  // 22448, beyond the 16384 bytes that one system read takes from the start of the file.
  const Bytes first = ImageBuilder().StandardTracks(0, 79, 1).Build();  // past the window
  const std::string path = dir_.File("shrinking.d88");
  ASSERT_TRUE(
      d88test::WriteFile(path, d88test::Concat(first, ImageBuilder().MediaType(0x10).Build())));
  ASSERT_TRUE(image_.Open(path.c_str()));
  ASSERT_EQ(image_.ImageCount(), 2);
  ASSERT_TRUE(image_.Select(0));
  // Leaves 100 bytes of the second header. The scan ran while the file was whole, so the image is
  // still counted, and it is the selection that meets the short header.
  std::filesystem::resize_file(std::filesystem::u8path(path), first.size() + 100);
  EXPECT_FALSE(image_.Select(1));
  EXPECT_EQ(image_.MediaType(), -1);
  EXPECT_TRUE(Sector(0, 0, 0, 1).empty());
}

TEST_F(D88ImageTest, OpenClosesTheFileAlreadyOpen) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: there is no /proc/self/fd to count open files in";
#endif
  // The count includes the directory's own entries and the descriptor that opendir itself uses.
  // They are the same at each call, so only differences between two counts mean anything.
  auto openFiles = [] {
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (readdir(fds) != nullptr) ++count;
    closedir(fds);
    return count;
  };
  const int before = openFiles();
  OpenBytes(Header(0x2B0));
  OpenBytes(Header(0x2B0));
  OpenBytes(Header(0x2B0));
  // Three opens in a row leave one more file open than before, not three: each open let go of the
  // file before it.
  EXPECT_EQ(openFiles(), before + 1);
  // An open that fails must still close the file that was open, which brings the count back to the
  // start.
  EXPECT_FALSE(image_.Open(dir_.File("missing").c_str()));
  EXPECT_EQ(openFiles(), before);
  // Close, and Open with no path, release the file as well.
  OpenBytes(Header(0x2B0));
  image_.Close();
  EXPECT_EQ(openFiles(), before);
  OpenBytes(Header(0x2B0));
  EXPECT_TRUE(image_.Open());
  EXPECT_EQ(openFiles(), before);
  // A reader moved onto another gives back the file it had.
  OpenBytes(Header(0x2B0));
  {
    quorlin::D88Image other;
    // The first file the fixture wrote is still in the directory and serves as a second file to
    // hold open.
    ASSERT_TRUE(other.Open(dir_.File("image0.d88").c_str()));
    EXPECT_EQ(openFiles(), before + 2);
    image_ = std::move(other);
    // Two files were open, one for each reader. The assignment closes the target's own and hands
    // over the other, so one is left.
    EXPECT_EQ(openFiles(), before + 1);
  }
  // The count stays the same after `other` is destroyed: a reader that has given its file away
  // must not close it again.
  EXPECT_EQ(openFiles(), before + 1);
  image_.Close();
}

// The counterpart of the failing-read tests: a file that simply ends earlier gives a count of 0
// with no error recorded.
TEST_F(D88ImageTest, AFileThatShrinksAfterOpenEndsAtItsNewEnd) {
  // The end of a file is no failed read, even where the file ended sooner
  // than it did at open.
  const std::string path = dir_.File("shrinking.d88");
  ASSERT_TRUE(d88test::WriteFile(path, d88test::SampleImage().Build()));
  ASSERT_TRUE(image_.Open(path.c_str()));
  ASSERT_TRUE(image_.Select(0));
  // With an error code, a resize that fails shows up in the next check instead of being thrown as
  // an exception.
  std::error_code resized;
  std::filesystem::resize_file(std::filesystem::u8path(path), 0x2B0 + 100, resized);
  ASSERT_FALSE(resized);
  uint8_t sector[256];
  // Track 20 is cylinder 10, head 0. The reader still has its offset from the track table, but the
  // file now ends 100 bytes after the header.
  EXPECT_EQ(image_.ReadSector(20, 10, 0, 1, 1, sector, 256), 0);
  EXPECT_EQ(image_.ReadError(), 0);
}

TEST_F(D88ImageTest, AFileThatGrowsAfterOpenEndsWhereItEndedAtOpen) {
  // The last sector is cut off by the end of the file; what is written
  // after the open is no part of it.
  Bytes file = ImageBuilder().StandardTracks(0, 9).Build();
  // Of the 256 data bytes, 256 - 156 = 100 stay in the file.
  file.resize(file.size() - 156);  // 100 bytes of track 9's last sector
  const std::string path = dir_.File("growing.d88");
  ASSERT_TRUE(d88test::WriteFile(path, file));
  ASSERT_TRUE(image_.Open(path.c_str()));
  ASSERT_TRUE(image_.Select(0));
  Bytes grown = file;
  // The added bytes have a value of their own, so any that got into the sector read below would
  // show in the comparison.
  grown.resize(file.size() + 40000, 0x77);
  ASSERT_TRUE(d88test::WriteFile(path, grown));
  const Bytes whole = PatternData(9, 16, 256);
  // The size taken at open limits the read, so the last sector stays at 100 bytes although the
  // file now has bytes at the offsets after them.
  EXPECT_EQ(Sector(9, 4, 1, 16), Bytes(whole.begin(), whole.begin() + 100));
  // A sector that was whole at open reads as before, so the limit costs nothing ahead of it.
  EXPECT_EQ(Sector(9, 4, 1, 1), PatternData(9, 1, 256));
}

TEST_F(D88ImageTest, AFailedSelectLeavesNoImageCurrent) {
  OpenAndSelect(d88test::SampleImage().Build());
  uint8_t sector[256];
  ASSERT_EQ(image_.ReadSector(0, 0, 0, 1, 1, sector, 256), 256);
  // The first round fails with an image current, the second with none, and both must end in the
  // same empty state. Index -1 must not be taken as an offset into a table.
  for (int32_t index : {1, -1}) {
    EXPECT_FALSE(image_.Select(index));
    EXPECT_EQ(image_.ReadSector(0, 0, 0, 1, 1, sector, 256), 0);
    EXPECT_EQ(image_.TrackOffset(0), -1);
    EXPECT_EQ(image_.ImageSize(), 0);
  }
}

// A path that must be refused, and the error that `OpenError` must give for it.
struct RefusalCase {
  std::string path;
  quorlin::platform::Error error;
};

TEST_F(D88ImageTest, OpenRefusesMissingFilesDirectoriesAndDevices) {
  std::vector<RefusalCase> cases = {{dir_.File("missing"), kNoSuchFile},
                                    {dir_.path(), kIsADirectory}};
#ifdef _WIN32
  cases.push_back({"NUL", quorlin::platform::kNotRegularCharacter});
#else
  // Nothing that cannot be read at any offset, each refused as what it is;
  // a FIFO without a writer is refused at once.
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(d88test::MakeSocket(dir_.File("socket")));
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  cases.push_back({dir_.File("fifo"), quorlin::platform::kNotRegularFifo});
  // An unnamed pipe reached by way of its descriptor has to be refused in the same way as a FIFO
  // with a name. Both ends must therefore stay open until the loop is over.
  cases.push_back(
      {"/proc/self/fd/" + std::to_string(pipeEnds[0]), quorlin::platform::kNotRegularFifo});
  cases.push_back({dir_.File("socket"), quorlin::platform::kNotRegularSocket});
  cases.push_back({"/dev/null", quorlin::platform::kNotRegularCharacter});
  cases.push_back({"/dev/urandom", quorlin::platform::kNotRegularCharacter});
#endif
  for (const RefusalCase& c : cases) {
    // A good open before each refusal gives a count of 2 to keep and an `OpenError` of 0 to
    // replace. Without it the later rounds would only see what the earlier refusals left.
    OpenBytes(d88test::Concat(Header(0x2B0), Header(0x2B0)));
    EXPECT_EQ(image_.OpenError(), 0);
    EXPECT_FALSE(image_.Open(c.path.c_str())) << c.path;
    EXPECT_EQ(image_.OpenError(), c.error) << c.path;
    // A failed open keeps the count of the last good one, but no file is open.
    EXPECT_EQ(image_.ImageCount(), 2);
    // The count is still 2, yet image 0 cannot be selected, because no file is open: the count
    // alone does not say that reading is possible.
    EXPECT_FALSE(image_.Select(0));
  }
#ifndef _WIN32
  close(pipeEnds[0]);
  close(pipeEnds[1]);
#endif
}

// Adds read failures over a chosen range of file offsets. A range is given as its first offset and
// the one after its last, so (bad, bad + 1) is a single byte and (0, 0) fails nothing.
class ReadErrorTest : public D88ImageTest {
 protected:
  void FailReads(int64_t from, int64_t to) { faults_.Fail(from, to); }
  d88test::ReadFaults faults_;
};

TEST_F(ReadErrorTest, FailedReadIsNotTheEndOfTheFile) {
  const Bytes file = ImageBuilder().StandardTracks(0, 79).Build();
  OpenAndSelect(file);
  const Bytes sector = PatternData(70, 3, 256);
  const Bytes bytes = Sector(70, 35, 0, 3);
  // The sector reads well before any failure is set up, so the empty result further down is due to
  // the failure and not to a wrong offset or ID.
  ASSERT_EQ(bytes, sector);
  EXPECT_EQ(image_.ReadError(), 0);

  // Track 70 lies far past the first window: its reads go to the file.
  FailReads(0, static_cast<int64_t>(file.size()));
  // Opening succeeds even when no byte can be read: the failure shows as an image count of 0 and a
  // read error, not as a failed open.
  OpenBytes(file);
  EXPECT_EQ(image_.ImageCount(), 0);
  EXPECT_EQ(image_.ReadError(), d88test::ReadFaults::kError);
  FailReads(0, 0);
  // Still refused after the failures are lifted, because the count of 0 comes from the scan, which
  // runs at open and not again at a selection.
  EXPECT_FALSE(image_.Select(0));

  OpenAndSelect(file);
  // The range covers the 16 records of track 70 and nothing else: from 688 + 70 * 16 * 272 =
  // 305328 up to, not including, 309680.
  FailReads(0x2B0 + 70 * 16 * (16 + 256), 0x2B0 + 71 * 16 * (16 + 256));
  uint8_t ids[64];
  EXPECT_TRUE(Sector(70, 35, 0, 3).empty());
  // Even the first header cannot be read, so the listing has no entry to give, and the failure can
  // be told from an empty track only by `ReadError`.
  EXPECT_EQ(image_.ReadTrackIds(70, ids, sizeof ids), 0);
  EXPECT_EQ(image_.ReadError(), d88test::ReadFaults::kError);
  // Other tracks still read, and the error stays until cleared.
  EXPECT_EQ(Sector(2, 1, 0, 1), PatternData(2, 1, 256));
  EXPECT_EQ(image_.ReadError(), d88test::ReadFaults::kError);
  image_.ClearReadError();
  EXPECT_EQ(image_.ReadError(), 0);
  // Nothing of the failed read was kept: the same sector reads once the
  // file gives it.
  FailReads(0, 0);
  // The same reader gives the sector once reads succeed, without a new open or selection.
  EXPECT_EQ(Sector(70, 35, 0, 3), sector);
  EXPECT_EQ(image_.ReadTrackIds(70, ids, sizeof ids), 64);
  EXPECT_EQ(image_.ReadError(), 0);
}

TEST_F(ReadErrorTest, BadSpotCostsOnlyTheBytesOnIt) {
  // One bad byte in the data of track 2, R 5: every window read that spans
  // it fails, from the header's on, but everything around it still reads.
  const int64_t bad = 0x2B0 + (2 * 16 + 4) * (16 + 256) + 16 + 100;
  // The bad byte lies in record 2 * 16 + 4 = 36, at offset 688 + 36 * 272 + 16 + 100 = 10596. That
  // is within the first 16384 bytes, and it is set before the open, so the reads that fill the
  // window from the start of the file meet it too.
  FailReads(bad, bad + 1);
  OpenAndSelect(ImageBuilder().StandardTracks(0, 3).Build());
  EXPECT_EQ(Sector(1, 0, 1, 16), PatternData(1, 16, 256));
  EXPECT_EQ(Sector(2, 1, 0, 4), PatternData(2, 4, 256));
  // To reach R 6 the walk has to pass R 5, whose header is readable. Only the header is needed to
  // step on, so the bad byte in its data must not stop the walk.
  EXPECT_EQ(Sector(2, 1, 0, 6), PatternData(2, 6, 256));
  // A large read that failed and was made good by smaller ones must leave no error behind, as the
  // callers got their bytes.
  EXPECT_EQ(image_.ReadError(), 0);
  // This sector's own data holds the bad byte, so here the failure has to show, as an empty result
  // together with the error.
  EXPECT_TRUE(Sector(2, 1, 0, 5).empty());
  EXPECT_EQ(image_.ReadError(), d88test::ReadFaults::kError);
}

TEST_F(ReadErrorTest, RecordOutsideTheFileReadsNothing) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 1).Build());
  const int64_t size = image_.FileSize();
  FailReads(0, INT64_MAX);  // a read would set the error
  // These offsets sit where a range check can overflow: at INT64_MAX - 16 the data would start
  // exactly at the largest value, and at INT64_MAX - 17 it would start one below it and its 256
  // bytes would run past the range. At size - 15 the header starts inside the file, but the data
  // would start one byte past its end.
  for (const int64_t offset : {int64_t{-1}, INT64_MIN, INT64_MIN + 16, INT64_MAX, INT64_MAX - 16,
                               INT64_MAX - 17, INT64_MAX - 20, size + 1, size - 15}) {
    SCOPED_TRACE(offset);
    quorlin::SectorRecordHeader record;
    record.offset = offset;
    record.bytes[14] = 0x00;  // a data size of 256
    record.bytes[15] = 0x01;
    uint8_t dest[256];
    std::memset(dest, kUntouched, sizeof dest);
    const d88test::ReadCounter counter;
    EXPECT_EQ(image_.ReadRecordData(record, dest, sizeof dest), 0);
    // The result must come from the arithmetic alone. With failures set over the whole range, a
    // system read would also have left an error.
    EXPECT_EQ(counter.reads(), 0);
    EXPECT_EQ(image_.ReadError(), 0);
    EXPECT_EQ(dest[0], kUntouched);
  }
}

// What Sweep must give for every walk, worked out walk by walk with
// FindSectors, ReadRecordData and ReadTrackRecords on every track of every
// image of the open file.
class SweepTest : public D88ImageTest {
 protected:
  // What the visitor was told about one record. The file offset stands for the record, as two
  // records of a file cannot start at the same one.
  struct Listed {
    int32_t walk, index, firstWalk, firstIndex;
    int64_t offset;
  };
  // Static, since the sweep takes a plain function pointer. The vector to fill comes back through
  // `context`, which the listing walks set to the same address.
  static void Visit(void* context, int32_t walk, int32_t index,
                    const quorlin::SectorRecordHeader& record, int32_t firstWalk,
                    int32_t firstIndex) {
    static_cast<std::vector<Listed>*>(context)->push_back(
        {walk, index, firstWalk, firstIndex, record.offset});
  }

  // Checks Sweep against the plain walker, a walk a question, on the open
  // file; lookups of R 1 to 18 with the track's C and H, N 1, and a listing
  // of at most `maxListed` records, on every track of every image.
  void CheckEveryTrack(int32_t maxListed) {
    // Works on the bytes kept by the fixture, so the file must have been opened with the fixture's
    // `OpenBytes`, or the two sides would walk different data.
    const d88test::PlainWalker plain(bytes_);
    const int32_t images = image_.ImageCount();
    ASSERT_EQ(images, plain.ImageCount());
    std::vector<quorlin::ChainWalk> walks;
    std::vector<std::vector<quorlin::SectorLookup>> lookups;
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::vector<int64_t>> expectedRecords;
    std::vector<std::vector<d88test::PlainWalker::Found>> expectedLookups;
    std::vector<std::vector<Bytes>> expectedData;
    for (int32_t index = 0; index < images; ++index) {
      // Selecting is needed only to get the track offsets. They count from the start of the file,
      // so the walks of one image stay valid after the next is selected, and a single sweep can
      // serve them all.
      if (!image_.Select(index)) continue;
      // Absent tracks are kept in: their walks start at -1, and the sweep must answer them too,
      // with lookups that say so and an empty listing.
      for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
        // A standard track has 16 sectors, so R 17 and R 18 ask for sectors that are usually
        // missing and keep the walk going to its real end.
        std::vector<quorlin::SectorLookup> these(18);
        std::vector<d88test::PlainWalker::Found> found;
        std::vector<Bytes> bytes;
        for (int32_t r = 0; r < 18; ++r) {
          these[r].id = {track / 2, track % 2, r + 1, 1};
          found.push_back(plain.Find(index, track, these[r].id));
          // With 300 bytes of room for a 256-byte sector, the last 44 must keep their filler, so
          // the comparison also catches a copy that runs on past the sector's data.
          Bytes sector(300, kUntouched);
          if (found.back().result == quorlin::SectorLookupResult::kFound) {
            const Bytes got = plain.Data(found.back().offset, 300);
            std::copy(got.begin(), got.end(), sector.begin());
          }
          bytes.push_back(sector);
        }
        expectedLookups.push_back(found);
        expectedData.push_back(bytes);
        expectedRecords.push_back(plain.List(index, track, maxListed));
        lookups.push_back(these);
        data.emplace_back(18 * 300, kUntouched);
        quorlin::ChainWalk lookupWalk;
        lookupWalk.start = image_.TrackOffset(track);
        // The start offset is checked on its own first, so that a wrong track table is not
        // mistaken for a fault of the walk.
        EXPECT_EQ(lookupWalk.start, plain.TrackStart(index, track));
        walks.push_back(lookupWalk);
        quorlin::ChainWalk listingWalk;
        listingWalk.start = image_.TrackOffset(track);
        listingWalk.listing = true;
        listingWalk.maxRecords = maxListed;
        // The order of the walks matters below: for track number k of the collection, the lookups
        // are walk 2k and the listing is walk 2k + 1.
        walks.push_back(listingWalk);
      }
    }
    std::vector<Listed> listed;
    // The pointers are set in a second pass, when the vectors they lead into no longer grow and so
    // cannot move.
    for (size_t k = 0; k < lookups.size(); ++k) {
      walks[2 * k].lookups = lookups[k].data();
      walks[2 * k].lookupCount = 18;
      for (int32_t r = 0; r < 18; ++r) {
        lookups[k][r].data = data[k].data() + 300 * r;
        lookups[k][r].dataWanted = 300;
      }
      walks[2 * k + 1].visit = Visit;
      walks[2 * k + 1].context = &listed;
    }
    // One call for everything: an image gives 164 * 2 = 328 walks and six images give 1968, so
    // walks that start together, meet or overtake one another are all served in the same pass.
    image_.Sweep(walks.data(), static_cast<int32_t>(walks.size()));
    for (size_t k = 0; k < lookups.size(); ++k) {
      SCOPED_TRACE(k);
      for (int32_t r = 0; r < 18; ++r) {
        const auto& got = lookups[k][r];
        const auto& want = expectedLookups[k][r];
        ASSERT_EQ(got.result, want.result) << "R " << r + 1;
        // The record and the data of a lookup have a meaning only where the sector was found.
        if (want.result != quorlin::SectorLookupResult::kFound) continue;
        EXPECT_EQ(got.record.offset, want.offset);
        EXPECT_EQ(got.record.dataInFile, want.dataInFile);
        EXPECT_EQ(got.dataGot, static_cast<int32_t>(plain.Data(want.offset, 300).size()));
        // Compares the full 300 bytes of room, filler included, and not just the bytes the sweep
        // says it gave.
        EXPECT_EQ(Bytes(data[k].begin() + 300 * r, data[k].begin() + 300 * (r + 1)),
                  expectedData[k][r]);
      }
      ASSERT_EQ(walks[2 * k + 1].listed, static_cast<int32_t>(expectedRecords[k].size()));
    }
    // Each listed record in walk order, with the lowest listing walk that
    // lists it, and where.
    std::map<int64_t, std::pair<int32_t, int32_t>> first;
    // Goes from the last listing to the first, so that for a record several walks list, the entry
    // written last and kept is that of the lowest walk. If walks 3 and 7 both list an offset, walk
    // 7 is stored first and walk 3 replaces it.
    for (size_t k = expectedRecords.size(); k-- > 0;) {
      for (size_t i = 0; i < expectedRecords[k].size(); ++i) {
        first[expectedRecords[k][i]] = {static_cast<int32_t>(2 * k + 1), static_cast<int32_t>(i)};
      }
    }
    // How many records each walk has been given so far. Visits for different walks may alternate,
    // but within one walk the index must run 0, 1, 2 and so on without a gap.
    std::vector<int32_t> next(walks.size(), 0);
    for (const Listed& entry : listed) {
      // Listings have odd numbers, and 2k + 1 halved in whole numbers gives k again.
      const size_t k = static_cast<size_t>(entry.walk / 2);
      ASSERT_EQ(entry.index, next[entry.walk]++);
      EXPECT_EQ(entry.offset, expectedRecords[k][entry.index]);
      EXPECT_EQ(entry.firstWalk, first[entry.offset].first) << entry.walk;
      EXPECT_EQ(entry.firstIndex, first[entry.offset].second) << entry.walk;
    }
  }
};

// A chain of `count` records of `size` data bytes on track 0, each claiming
// `sectorCount`, with R running 1, 2, ... 16, 1, ...
std::vector<SectorRecord> Chain(int count, int size, uint16_t sectorCount) {
  std::vector<SectorRecord> records;
  for (int i = 0; i < count; ++i) {
    // The ID and pattern repeat after 16 records, so in a longer chain a lookup has several
    // matches and must take the first one its walk meets.
    records.push_back(
        {0, 0, static_cast<uint8_t>(i % 16 + 1), 1, sectorCount, PatternData(0, i % 16 + 1, size)});
  }
  return records;
}

// Each file is chosen for how its walks share records. Expected results come from walking each
// track by itself, so a sweep that mixes up the positions or ends of merged walks gives different
// ones.
TEST_F(SweepTest, EveryWalkGetsWhatItWouldAlone) {
  struct Case {
    const char* what;
    Bytes file;
  };
  const int kRecord = 16 + 256;
  ImageBuilder manyEntries;
  manyEntries.Track(0, Chain(300, 256, 0xFFFF));
  for (int track = 1; track < 164; ++track) {
    // Tracks that differ by 40 start at the same record: tracks 1, 41, 81, 121 and 161 all start
    // at record 1. The others start further along the chain, so their walks stand on the same
    // records at different positions.
    manyEntries.TrackEntry(track, static_cast<uint32_t>(0x2B0 + (track % 40) * kRecord));
  }
  ImageBuilder oneChain;
  // Records without data are 16 bytes long, the shortest step a walk can take.
  oneChain.Track(0, Chain(40, 0, 0xFFFF));
  for (int track = 1; track < 164; ++track) oneChain.TrackEntry(track, 0x2B0);
  ImageBuilder merging;  // two chains whose walks meet: track 1 runs into track 2
  // The count of 3 on track 2's records ends the walk that starts there, at position 2. The walk
  // from track 1 reaches the same records at positions 10 to 19, where 3 ends nothing, so merged
  // walks still need a position each.
  merging.Track(1, Chain(10, 256, 0xFFFF)).Track(2, Chain(10, 256, 3));
  ImageBuilder counted;  // counts that end walks at different places, and 0
  std::vector<SectorRecord> mixed = Chain(30, 128, 0xFFFF);
  mixed[5].sectorCount = 7;
  // A count of 0 ends the lookup walks that come to this record, while the listings take it in and
  // go on.
  mixed[9].sectorCount = 0;
  // Ends a walk that stands here at position 20, as the listing from record 0 does. The one from
  // record 1 is at position 19 here and goes on.
  mixed[20].sectorCount = 21;
  counted.Track(0, mixed);
  for (int track = 1; track < 30; ++track) {
    // Track t starts at record t of the chain, which puts each of these walks at a position of its
    // own on any record they share.
    counted.TrackEntry(track, static_cast<uint32_t>(0x2B0 + track * (16 + 128)));
  }
  const Bytes sample = d88test::SampleImage().Build();
  Bytes cut = sample;
  cut.resize(sample.size() / 3);
  std::vector<Bytes> images;
  // The counts of 0xFFFF do not stop a listing at the end of its image's 300 records. With room
  // for 1024 it runs on into the next image, where it can meet the walks that start there.
  for (int i = 0; i < 6; ++i) images.push_back(manyEntries.Build());
  Bytes converging;
  for (const Bytes& one : images) converging = d88test::Concat(converging, one);
  for (const Case& c : {
           Case{"the sample", sample},
           Case{"many entries into one chain", manyEntries.Build()},
           Case{"164 tracks on one chain of empty records", oneChain.Build()},
           Case{"two chains that merge", merging.Build()},
           Case{"sector counts that end walks", counted.Build()},
           Case{"a file cut short", cut},
           Case{"six images whose walks converge", converging},
           Case{"16 KiB records", ImageBuilder().Track(0, Chain(20, 16384, 0xFFFF)).Build()},
       }) {
    SCOPED_TRACE(c.what);
    OpenBytes(c.file);
    // The large limit lets listings run to their natural end, while 5 ends them early and leaves
    // the lookups to go on along the same records.
    for (int32_t maxListed : {1024, 5}) CheckEveryTrack(maxListed);
  }
}

TEST_F(SweepTest, EveryWalkGetsWhatItWouldAloneOnMutatedImages) {
  Bytes base =
      d88test::Concat(d88test::SampleImage().Build(), ImageBuilder().StandardTracks(0, 9).Build());
  // A fixed start value makes each run test the same files, so a failing round can be repeated by
  // its number.
  uint32_t state = 12345;
  auto random = [&state]() {
    state = state * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat after a few steps, so they are dropped.
    return state >> 8;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Bytes file = base;
    // About a third of the changes go into the track table, the 164 * 4 = 656 bytes from 0x20 to
    // 0x2AF. The rest go to bytes 4 to 15 of one of 2000 slots of 272 bytes, brought back into the
    // file by the remainder. The ID bytes of an unshifted record are left out of this second kind.
    for (int k = 0; k < 30; ++k) {
      // Mostly in headers: track entries, sector counts, data sizes.
      const size_t at = random() % 3 == 0
                            ? 0x20 + random() % (164 * 4)
                            : (0x2B0 + (random() % 2000) * 272 + 4 + random() % 12) % file.size();
      file[at] = static_cast<uint8_t>(random());
    }
    OpenBytes(file);
    // The plain walker judges the damaged bytes too, so no expectation has to be written for what
    // a change leads to. The checks include that both sides still count the same images.
    CheckEveryTrack(20);
  }
}

// Lookup walks alone, on tracks apart or on chains that meet, give what
// the same walks give beside a listing walk: each walk's lookups in rising
// order of R, falling, with an ID twice, and with an ID no record can have.
TEST_F(SweepTest, LookupsAloneGetWhatTheyGetBesideAListing) {
  ImageBuilder merging;  // track 1 runs into track 2
  merging.Track(1, Chain(10, 256, 0xFFFF)).Track(2, Chain(10, 256, 3));
  ImageBuilder sharedStart;  // tracks 3 and 4 start at one record
  sharedStart.StandardTracks(0, 3);
  // The entry is 688 + 3 * 4352 = 13744, where track 3 starts. Both walks stand on the same
  // records, but track 4's looks for cylinder 2, head 0, and those records say cylinder 1, head 1.
  sharedStart.TrackEntry(4, 0x2B0 + 3 * 16 * (16 + 256));
  // The last walk's track, the others standard: its counts end it before
  // R 5; or R 5 comes twice, past the first lookup not found yet.
  ImageBuilder endedByCounts;
  std::vector<SectorRecord> early;
  // Six records that each claim 4: the walk ends at position 3, so R 1 to 4 are found and R 5 and
  // R 6 are not, although the file holds them.
  for (uint8_t r : {1, 2, 3, 4, 5, 6}) early.push_back({26, 0, r, 1, 4, PatternData(52, r, 256)});
  std::vector<SectorRecord> twice;
  for (uint8_t r : {2, 1, 2, 5, 5, 3}) {
    // The pattern depends on the position as well as on R, so it tells equal IDs apart: the two
    // records of R 5 stand at positions 3 and 4 and get patterns 8 and 9. A lookup of R 5 must
    // deliver pattern 8.
    twice.push_back({26, 0, r, 1, 6, PatternData(52, r + twice.size(), 256)});
  }
  endedByCounts.StandardTracks(0, 51).Track(52, early);
  ImageBuilder idTwice;
  idTwice.StandardTracks(0, 51).Track(52, twice);
  std::vector<SectorRecord> counted = Chain(30, 128, 0xFFFF);
  counted[5].sectorCount = 7;
  // The walk along track 0 ends at position 9, so R 1 to 9 are found and R 10 is not. The count of
  // 7 on record 5 ends nothing, since it would have to stand at position 6.
  counted[9].sectorCount = 0;
  // Copies of one record whose counts end walks, which two walks stand on
  // at different places: track 1 starts at the fourth record of track 0.
  std::vector<SectorRecord> copies(20, SectorRecord{0, 1, 5, 1, 10, Bytes(256, 0x11)});
  // Neither walk gets as far as this record. Both end at their position 9, which is record 9 for
  // track 0 and record 12 for track 1.
  copies.push_back({0, 1, 6, 1, 10, Bytes(256, 0x22)});
  ImageBuilder copiesMet;
  copiesMet.Track(0, copies).TrackEntry(1, 0x2B0 + 3 * (16 + 256));
  const Bytes sample = d88test::SampleImage().Build();
  Bytes cut = sample;
  cut.resize(sample.size() / 3);
  std::vector<Bytes> files = {sample,
                              copiesMet.Build(),
                              endedByCounts.Build(),
                              idTwice.Build(),
                              merging.Build(),
                              sharedStart.Build(),
                              ImageBuilder().Track(0, counted).StandardTracks(1, 4).Build(),
                              cut,
                              d88test::Concat(sample, ImageBuilder().StandardTracks(0, 9).Build())};
  uint32_t state = 777;
  auto random = [&state]() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < 20; ++round) {
    Bytes file = sample;
    // Here the changes may fall on all 16 bytes of a record's header, the ID included, so sectors
    // can vanish, appear twice or turn into one another.
    for (int k = 0; k < 30; ++k) {
      const size_t at = random() % 3 == 0
                            ? 0x20 + random() % (164 * 4)
                            : (0x2B0 + (random() % 2000) * 272 + random() % 16) % file.size();
      file[at] = static_cast<uint8_t>(random());
    }
    files.push_back(file);
  }
  // kSixteen: every lookup of a standard track is found, so its walk ends
  // there, and walks that end by their counts are walked on their own.
  enum Order { kRising, kFalling, kTwice, kOutOfRange, kSixteen };
  for (size_t f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(f);
    OpenBytes(files[f]);
    ASSERT_TRUE(image_.Select(0));
    for (Order order : {kRising, kFalling, kTwice, kOutOfRange, kSixteen}) {
      SCOPED_TRACE(order);
      // The plan's tracks and their neighbours.
      const std::vector<int32_t> tracks = {0, 1, 2, 3, 4, 14, 15, 48, 49, 50, 51, 52};
      // R 17 is missing on a standard track, so with 17 lookups the walk has to go on to the
      // track's end. With 16 it can stop as soon as the last one is found.
      const size_t perWalk = order == kSixteen ? 16 : 17;
      // The walks returned point into the two vectors, so those must outlive the sweep and must
      // not be resized after this call.
      auto makeWalks = [&](std::vector<quorlin::SectorLookup>* lookups,
                           std::vector<uint8_t>* data) {
        lookups->assign(tracks.size() * perWalk, quorlin::SectorLookup());
        data->assign(lookups->size() * 300, kUntouched);
        std::vector<quorlin::ChainWalk> walks(tracks.size());
        for (size_t w = 0; w < tracks.size(); ++w) {
          const int32_t track = tracks[w];
          for (size_t k = 0; k < perWalk; ++k) {
            // With 17 lookups, k = 0 asks for R 17 and k = 16 for R 1 in the falling order, the
            // reverse of the order the records have on a standard track.
            const int32_t r =
                order == kFalling ? static_cast<int32_t>(perWalk - k) : static_cast<int32_t>(k + 1);
            quorlin::SectorLookup& lookup = (*lookups)[w * perWalk + k];
            lookup.id = {track / 2, track % 2, r, 1};
            // Lookup 5 would ask for R 6. Now two lookups ask for R 3, and both must get the
            // record and a copy of its data.
            if (order == kTwice && k == 5) lookup.id.r = 3;
            // A cylinder 256 too high has the same low byte as the real one, so a comparison cut
            // down to 8 bits would find the sector. It must count as not on the track.
            if (order == kOutOfRange && k == 2) lookup.id.c += 256;
            lookup.data = data->data() + 300 * (w * perWalk + k);
            lookup.dataWanted = 300;
          }
          walks[w].start = image_.TrackOffset(track);
          walks[w].lookups = lookups->data() + w * perWalk;
          walks[w].lookupCount = static_cast<int32_t>(perWalk);
        }
        return walks;
      };
      std::vector<quorlin::SectorLookup> alone, beside;
      std::vector<uint8_t> aloneData, besideData;
      std::vector<quorlin::ChainWalk> aloneWalks = makeWalks(&alone, &aloneData);
      std::vector<quorlin::ChainWalk> besideWalks = makeWalks(&beside, &besideData);
      quorlin::ChainWalk listing;
      listing.start = image_.TrackOffset(0);
      listing.listing = true;
      // One record is enough: the listing's presence is what matters here, and its results are not
      // looked at.
      listing.maxRecords = 1;
      besideWalks.push_back(listing);
      image_.Sweep(aloneWalks.data(), static_cast<int32_t>(aloneWalks.size()));
      image_.Sweep(besideWalks.data(), static_cast<int32_t>(besideWalks.size()));
      for (size_t k = 0; k < alone.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(alone[k].result, beside[k].result);
        EXPECT_EQ(alone[k].record.offset, beside[k].record.offset);
        EXPECT_EQ(alone[k].dataGot, beside[k].dataGot);
      }
      // Covers the whole of both buffers, so bytes written for a lookup that found nothing, or
      // past the end of a sector, make a difference as well.
      EXPECT_EQ(aloneData, besideData);
      // And each lookup as the plain walker finds it, with its data.
      const d88test::PlainWalker plain(bytes_);
      for (size_t w = 0; w < tracks.size(); ++w) {
        for (size_t k = 0; k < perWalk; ++k) {
          const size_t at = w * perWalk + k;
          SCOPED_TRACE(at);
          const d88test::PlainWalker::Found want = plain.Find(0, tracks[w], alone[at].id);
          ASSERT_EQ(alone[at].result, want.result);
          if (want.result != quorlin::SectorLookupResult::kFound) continue;
          EXPECT_EQ(alone[at].record.offset, want.offset);
          const Bytes bytes = plain.Data(want.offset, 300);
          ASSERT_EQ(alone[at].dataGot, static_cast<int32_t>(bytes.size()));
          // `at` counts lookups over all the walks, and each has 300 bytes of its own, so its data
          // starts at 300 * at.
          EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), aloneData.begin() + 300 * at));
        }
      }
    }
  }
}

// A lookup that asks for a digest of its data gets what a copy would show:
// as many bytes, the first of them, and whether all are one value; alone
// or in the general sweep, in the window or across its end, at the end of
// the file.
TEST_F(SweepTest, ADigestSaysWhatACopyWouldHold) {
  // Gives `size` bytes of one value, with the byte at `differsAt` changed in its lowest bit. A
  // negative position, or one past the end, leaves them all equal.
  auto filled = [](int size, uint8_t value, int differsAt) {
    Bytes data(static_cast<size_t>(size), value);
    if (differsAt >= 0 && differsAt < size) data[static_cast<size_t>(differsAt)] ^= 1;
    return data;
  };
  std::vector<SectorRecord> records;
  auto add = [&](Bytes data) {
    // Taken from the number of records before this one is added, so R runs from 1 in the order of
    // the calls, and lookup k further down can ask for R k + 1.
    const uint8_t r = static_cast<uint8_t>(records.size() + 1);
    records.push_back({0, 0, r, 1, 0xFFFF, std::move(data)});
  };
  // The first four differ in nothing, in the second byte, in the last byte and in the middle one,
  // so a comparison that leaves out either end or works in blocks is caught.
  add(filled(256, 0xE5, -1));
  add(filled(256, 0xE5, 1));
  add(filled(256, 0xE5, 255));
  add(filled(256, 0xE5, 128));
  add(filled(1, 0x00, -1));
  // A sector with no data is found all the same, but has no first byte and so no single value
  // either.
  add(Bytes());
  add(PatternData(0, 7, 256));
  add(filled(60000, 0x40, -1));
  // Across the window's end, read a part at a time: one value in each part
  // of 4096 bytes, another from the second on.
  Bytes twoValues = filled(60000, 0x40, -1);
  std::fill(twoValues.begin() + 4096, twoValues.end(), 0x41);
  add(twoValues);
  // Only the last of 60000 bytes differs, so a digest that reads the data in parts must look at
  // the final part to its end.
  add(filled(60000, 0x40, 59999));
  // 65535 is the largest data size the 16-bit field can state.
  add(filled(65535, 0x00, 40000));
  add(filled(300, 0x11, -1));  // the file ends inside it
  const Bytes whole = ImageBuilder().Track(0, records).Build();
  Bytes cutInside = whole;  // the file ends inside the last record's data
  // Leaves 200 of the last record's 300 data bytes.
  cutInside.resize(whole.size() - 100);
  Bytes cutAtData = whole;  // the file ends where the last record's data would start
  // Leaves the last record's header whole with no data after it, so the sector is found and gives
  // 0 bytes.
  cutAtData.resize(whole.size() - 300);
  const int32_t count = static_cast<int32_t>(records.size());
  for (const Bytes& file : {cutInside, cutAtData}) {
    OpenAndSelect(file);
    // The number wanted decides which bytes the digest covers. Record 2 differs in its second
    // byte, so it is one value for 1 byte wanted and not for 2; record 3 differs in its last byte,
    // so it is one value up to 200 and not at 256. 70000 is more than a record can hold.
    for (int32_t wanted : {0, 1, 2, 200, 256, 70000}) {
      SCOPED_TRACE(wanted);
      // Each ID looked for once (in rising order), or twice: the walk's
      // two ways of matching.
      for (int32_t times : {1, 2}) {
        SCOPED_TRACE(times);
        for (bool general : {false, true}) {
          SCOPED_TRACE(general);
          std::vector<quorlin::SectorLookup> copies(count), digests(count * times), neither(count);
          // The extra byte gives the buffer an address even when 0 bytes are wanted. An empty
          // vector may give a null pointer, and a null `data` asks for no copy.
          std::vector<Bytes> copied(count, Bytes(static_cast<size_t>(wanted) + 1, kUntouched));
          for (int32_t k = 0; k < count; ++k) {
            copies[k].id = neither[k].id = {0, 0, k + 1, 1};
            copies[k].data = copied[k].data();
            copies[k].dataWanted = neither[k].dataWanted = wanted;
          }
          for (int32_t k = 0; k < count * times; ++k) {
            // With `times` at 2, lookups 0 and 1 both ask for R 1, and 2 and 3 for R 2. Dividing
            // by `times` leads back to the copy each digest is compared with.
            digests[k].id = {0, 0, k / times + 1, 1};
            digests[k].dataWanted = wanted;
            digests[k].digest = true;
          }
          std::vector<quorlin::ChainWalk> walks(3);
          for (quorlin::ChainWalk& walk : walks) walk.start = image_.TrackOffset(0);
          walks[0].lookups = copies.data();
          walks[0].lookupCount = count;
          walks[1].lookups = digests.data();
          walks[1].lookupCount = count * times;
          walks[2].lookups = neither.data();
          walks[2].lookupCount = count;
          // The copies are made first and by themselves in both modes, so the digests are measured
          // against the same reference each time.
          image_.Sweep(&walks[0], 1);
          if (general) {
            // Beside a listing walk, the sweep's general steps serve them.
            quorlin::ChainWalk listing;
            listing.start = image_.TrackOffset(0);
            listing.listing = true;
            listing.maxRecords = 1;
            // Takes the place of the copying walk, which has already run; its lookups keep their
            // results in `copies`.
            walks[0] = listing;
            image_.Sweep(walks.data(), 3);
          } else {
            image_.Sweep(&walks[1], 1);
            image_.Sweep(&walks[2], 1);
          }
          for (int32_t k = 0; k < count * times; ++k) {
            SCOPED_TRACE(k);
            const quorlin::SectorLookup& copy = copies[k / times];
            const quorlin::SectorLookup& digest = digests[k];
            ASSERT_EQ(digest.result, copy.result);
            ASSERT_EQ(digest.dataGot, copy.dataGot);
            EXPECT_EQ(digest.record.offset, copy.record.offset);
            const int32_t got = copy.dataGot;
            if (copy.result == quorlin::SectorLookupResult::kFound && got >= 0) {
              EXPECT_EQ(copy.error, 0);
              EXPECT_EQ(digest.error, 0);
            }
            // With no bytes there is no first byte to compare, and `oneValue` must be false, not
            // true for want of a byte that differs.
            if (got <= 0) {
              EXPECT_FALSE(digest.oneValue);
              continue;
            }
            const Bytes& bytes = copied[k / times];
            EXPECT_EQ(digest.firstByte, bytes[0]);
            // Goes over the bytes delivered and stops there, since the buffer's filler would make
            // almost any data look mixed.
            const bool oneValue = std::all_of(bytes.begin(), bytes.begin() + got,
                                              [&](uint8_t b) { return b == bytes[0]; });
            EXPECT_EQ(digest.oneValue, oneValue);
          }
          // A lookup that asks for neither a copy nor a digest gets no data.
          for (int32_t k = 0; k < count; ++k) {
            EXPECT_EQ(neither[k].result, copies[k].result) << k;
            // The number wanted is set for these as well, so the 0 comes from asking for neither a
            // copy nor a digest.
            EXPECT_EQ(neither[k].dataGot, 0) << k;
          }
        }
      }
    }
  }
}

TEST_F(D88ImageTest, MovedReaderTakesTheFileAndTheImage) {
  OpenBytes(ImageBuilder().Name("MOVED").MediaType(0x10).StandardTracks(0, 3).Build());
  ASSERT_TRUE(image_.Select(0));
  // A range other than the default, so that the new reader cannot pass by starting from 1 and 16.
  image_.SetSectorRange(3, 8);
  EXPECT_TRUE(image_.IsOpen());
  quorlin::D88Image moved(std::move(image_));
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.ImageCount(), 1);
  EXPECT_EQ(moved.MediaType(), 0x10);
  EXPECT_STREQ(moved.DiskName(), "MOVED");
  uint8_t sector[256];
  EXPECT_EQ(moved.ReadSector(2, 1, 0, 5, 1, sector, 256), 256);
  EXPECT_EQ(Bytes(sector, sector + 256), PatternData(2, 5, 256));
  // The range moves too: R 8 is the last before the next track, whose
  // run starts at R 3.
  int32_t track = 0;
  quorlin::SectorId id{0, 0, 8, 1};
  moved.NextSector(&track, &id);
  EXPECT_EQ(track, 1);
  EXPECT_EQ(id.r, 3);
  // The one moved from is as after Close().
  EXPECT_FALSE(image_.IsOpen());
  EXPECT_EQ(image_.ImageCount(), 0);
  EXPECT_EQ(image_.MediaType(), -1);
  EXPECT_STREQ(image_.DiskName(), "");
  EXPECT_FALSE(image_.Select(0));
  // The reader moved from lost its track table along with the file, so reading gives nothing
  // instead of using old offsets.
  EXPECT_EQ(image_.ReadSector(2, 1, 0, 5, 1, sector, 256), 0);

  // Assigned over an open reader, whose file it closes; into itself, nothing.
  quorlin::D88Image other;
  // A reader that was moved from can be opened again like a new one.
  OpenBytes(ImageBuilder().StandardTracks(0, 1).Build());
  other = std::move(image_);
  EXPECT_TRUE(other.IsOpen());
  // This time the target has a file of its own, which gives way to the file and the selected image
  // of the other.
  other = std::move(moved);
  EXPECT_EQ(other.MediaType(), 0x10);
  quorlin::D88Image& same = other;
  // `same` is `other` itself. A move that closed the target's file first would lose it here, so
  // both the file and the current image must be left.
  other = std::move(same);
  EXPECT_TRUE(other.IsOpen());
  EXPECT_EQ(other.ReadSector(2, 1, 0, 5, 1, sector, 256), 256);
}

TEST_F(D88ImageTest, NothingPastTheEndOfTheFileIsRead) {
  // Track 2's last records are cut away: its walk runs to the file's end.
  const Bytes whole = ImageBuilder().StandardTracks(0, 2).Build();
  Bytes file = whole;
  // Takes off the records of R 15 and R 16 whole, so the file ends exactly where a header would
  // start and the track's count has not yet ended the walk.
  file.resize(whole.size() - 2 * 272);
  OpenBytes(file);
  ASSERT_TRUE(image_.Select(0));
  const d88test::ReadCounter counter;
  uint8_t sector[256];
  EXPECT_EQ(image_.ReadSector(2, 1, 0, 16, 1, sector, 256), 0);  // its header is gone
  const int64_t reads = counter.reads();
  // The first search may still have filled the window; the second must learn from the size known
  // since the open that nothing follows, without asking the system.
  EXPECT_EQ(image_.ReadSector(2, 1, 0, 16, 1, sector, 256), 0);
  EXPECT_EQ(counter.reads(), reads) << "a read at or past the end of the file";
}

// A file of more than 2 GiB, sparse, whose second image lies just below
// 2^31: a track entry that leads past 2^31 - 1 makes the track absent.
TEST_F(D88ImageTest, TrackThatLeadsPast2GiBIsAbsent) {
#ifdef _WIN32
  GTEST_SKIP() << "a sparse file of 2 GiB is a POSIX test";
#endif
  const std::string path = dir_.File("large.d88");
  const int64_t second = 0x7FFFFF00;
  // The first image is only a header, but its size field leads straight to the second one nearly 2
  // GiB further on.
  const Bytes first = ImageBuilder().ImageSize(static_cast<uint32_t>(second)).Build();
  const Bytes other =
      ImageBuilder().StandardTracks(0, 0).TrackEntry(1, 0x100).TrackEntry(2, 0x80).Build();
  ASSERT_TRUE(d88test::WriteFile(path, first));
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  // Seeking past the end and writing there leaves a gap that a file system with sparse files does
  // not store.
  const bool written = fseeko(file, second, SEEK_SET) == 0 &&
                       std::fwrite(other.data(), 1, other.size(), file) == other.size();
  std::fclose(file);
  if (!written) GTEST_SKIP() << "this file system takes no sparse file of 2 GiB";
  ASSERT_TRUE(image_.Open(path.c_str()));
  ASSERT_EQ(image_.ImageCount(), 2);
  ASSERT_TRUE(image_.Select(1));
  EXPECT_EQ(image_.TrackOffset(1), -1);  // 0x7FFFFF00 + 0x100 is past 2^31 - 1
  // 0x7FFFFF00 + 0x80 = 0x7FFFFF80 is still within the range. The offset counts from the start of
  // the file, not from that of the image.
  EXPECT_EQ(image_.TrackOffset(2), second + 0x80);
  uint8_t ids[16];
  EXPECT_EQ(image_.ReadTrackIds(1, ids, sizeof ids), 0);
  image_.Close();
  std::remove(path.c_str());
}

TEST_F(D88ImageTest, WalksEndAtTheLastOffsetOfTheRange) {
  // A sparse file past 2 GiB: the second record of track 0 starts 100 bytes
  // before offset 2^31 - 1, and its records of 65535 bytes go on past it.
  // The third record starts beyond the range and is never read, though it
  // matches.
  const std::string path = dir_.File("huge.d88");
  // A record takes 16 + 65535 = 65551 bytes, so the second one starts at 2147483547, which is 100
  // below 2^31 - 1, and the third at 2147549098, past it.
  const int64_t trackStart = INT32_MAX - 100 - (16 + 65535);
  Bytes header =
      ImageBuilder().ImageSize(0x7FFFFFFF).TrackEntry(0, static_cast<uint32_t>(trackStart)).Build();
  header.resize(0x2B0);
  auto record = [](uint8_t r) {
    Bytes bytes(16, 0);
    bytes[0] = 0;
    bytes[1] = 0;
    bytes[2] = r;
    bytes[3] = 1;
    bytes[4] = 0xFF;  // sector count 65535: the count never ends the walk
    bytes[5] = 0xFF;
    bytes[14] = 0xFF;  // data size 65535
    bytes[15] = 0xFF;
    return bytes;
  };
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(header.data(), 1, header.size(), file), header.size());
  for (int i = 0; i < 3; ++i) {
    const Bytes bytes = record(static_cast<uint8_t>(i + 1));
    // Only the headers are written. The data between them is left as a gap, which reads as zeros.
    ASSERT_TRUE(SeekTo(file, trackStart + i * (16 + 65535)));
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  ASSERT_TRUE(SeekTo(file, trackStart + 3 * (16 + 65535)));
  // One byte after the third record makes the file long enough to hold it whole, so the walk's end
  // cannot be put down to the end of the file.
  ASSERT_EQ(std::fputc(0, file), 0);
  ASSERT_EQ(std::fclose(file), 0);

  ASSERT_TRUE(image_.Open(path.c_str()));
  ASSERT_TRUE(image_.Select(0));
  // The limit is on where a record starts, not on its data: these 256 bytes begin 84 below 2^31 -
  // 1 and run past it.
  EXPECT_EQ(Sector(0, 0, 0, 2).size(), 256u);
  EXPECT_TRUE(Sector(0, 0, 0, 3).empty());
  // Past the range, with a whole header in the file: the walk ends, and
  // the ID is not on the track.
  quorlin::SectorLookup third;
  third.id = {0, 0, 3, 1};
  image_.FindSectors(0, &third, 1);
  EXPECT_EQ(third.result, quorlin::SectorLookupResult::kNotOnTrack);
  uint8_t ids[16];
  // Two entries of 4 bytes, as the listing stops in front of the third record just as the lookup
  // does.
  EXPECT_EQ(image_.ReadTrackIds(0, ids, sizeof ids), 8);
  EXPECT_EQ(image_.ReadError(), 0);
}

// --- Reading one sector -------------------------------------------------------

TEST_F(D88ImageTest, ReadSectorFindsTheSectorById) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 3).Build());
  EXPECT_EQ(Sector(0, 0, 0, 1), PatternData(0, 1, 256));
  // Track index 3 is cylinder 1, head 1, and R 16 is the last record, so the walk has to go the
  // whole length of the track.
  EXPECT_EQ(Sector(3, 1, 1, 16), PatternData(3, 16, 256));
  EXPECT_EQ(Sector(2, 1, 0, 9), PatternData(2, 9, 256));
}

TEST_F(D88ImageTest, ReadSectorMatchesAllFourIdBytes) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 3).Build());
  // The first five ask for a sector that differs from an existing one in a single field. The last
  // four have the low bytes of (0, 0, 1, 1): 256 and -256 end in 0x00, 257 and -255 in 0x01. They
  // would match if the numbers were cut down to bytes.
  for (const quorlin::SectorId& id : std::vector<quorlin::SectorId>{{0, 0, 17, 1},
                                                                    {1, 0, 1, 1},
                                                                    {0, 1, 1, 1},
                                                                    {0, 0, 1, 2},
                                                                    {0, 0, 1, 0},
                                                                    {256, 0, 1, 1},
                                                                    {0, 0, 257, 1},
                                                                    {0, 0, 1, -255},
                                                                    {-256, 0, 1, 1}}) {
    EXPECT_TRUE(Sector(0, id.c, id.h, id.r, id.n).empty())
        << id.c << " " << id.h << " " << id.r << " " << id.n;
  }
}

TEST_F(D88ImageTest, ReadSectorTakesTheFirstMatchOnTheTrack) {
  OpenAndSelect(ImageBuilder()
                    .Track(0, {{0, 0, 1, 1, 3, PatternData(0, 1, 256)},
                               {0, 0, 2, 1, 3, PatternData(0, 2, 256)},
                               {0, 0, 1, 1, 3, PatternData(9, 9, 256)}})
                    .Build());
  // The third record has the same ID with another pattern, so taking the last match would show in
  // the data.
  EXPECT_EQ(Sector(0, 0, 0, 1), PatternData(0, 1, 256));
}

TEST_F(D88ImageTest, IdsNeedNotAgreeWithTheTrackIndex) {
  // Track 5 would be cylinder 2, head 1 by its index, but the stored ID says cylinder 40, and the
  // stored ID is what counts. N is 3 here although the record has only 256 bytes.
  OpenAndSelect(ImageBuilder().Track(5, {{40, 1, 200, 3, 1, PatternData(5, 200, 256)}}).Build());
  EXPECT_EQ(Sector(5, 40, 1, 200, 3), PatternData(5, 200, 256));
  EXPECT_TRUE(Sector(5, 2, 1, 200, 3).empty());
}

TEST_F(D88ImageTest, DataSizeNotSizeCodeSaysHowMuchFollows) {
  OpenAndSelect(ImageBuilder()
                    .Track(0, {{0, 0, 1, 1, 3, PatternData(0, 1, 100)},
                               {0, 0, 2, 1, 3, PatternData(0, 2, 400)},
                               {0, 0, 3, 1, 3, PatternData(0, 3, 256)}})
                    .Build());
  EXPECT_EQ(Sector(0, 0, 0, 1), PatternData(0, 1, 100));
  EXPECT_EQ(Sector(0, 0, 0, 2), PatternData(0, 2, 256));  // capped at maxBytes
  // Finding R 3 needs the stored sizes: it starts at 688 + 116 + 416 = 1220, while steps of 16 +
  // 256 bytes would look at 1232.
  EXPECT_EQ(Sector(0, 0, 0, 3), PatternData(0, 3, 256));
}

TEST_F(D88ImageTest, ReadSectorCopiesNoMoreThanMaxBytes) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 0).Build());
  for (int32_t maxBytes : {0, 1, 255, -1, INT32_MIN}) {
    Bytes buffer(256, kUntouched);
    const int32_t got = image_.ReadSector(0, 0, 0, 1, 1, buffer.data(), maxBytes);
    const int32_t expected = maxBytes > 0 ? maxBytes : 0;
    ASSERT_EQ(got, expected) << maxBytes;
    Bytes want = PatternData(0, 1, expected);
    // Extends the expected bytes with filler to the full buffer, so a write past `maxBytes` fails
    // the comparison.
    want.resize(256, kUntouched);
    EXPECT_EQ(buffer, want) << maxBytes;
  }
}

TEST_F(D88ImageTest, SectorCountOfZeroEndsTheWalkBeforeTheIdIsCompared) {
  OpenAndSelect(ImageBuilder()
                    .Track(0, {{0, 0, 1, 1, 0, PatternData(0, 1, 256)}})
                    .Track(1, {{0, 1, 1, 1, 2, PatternData(1, 1, 256)},
                               {0, 1, 2, 1, 0, PatternData(1, 2, 256)}})
                    .Build());
  EXPECT_TRUE(Sector(0, 0, 0, 1).empty());
  EXPECT_EQ(Sector(1, 0, 1, 1), PatternData(1, 1, 256));
  // The first record's count of 2 does not end the walk at position 0, so the walk does reach this
  // record, and it is the record's own count of 0 that hides it.
  EXPECT_TRUE(Sector(1, 0, 1, 2).empty());
}

TEST_F(D88ImageTest, EachHeadersSectorCountEndsTheWalk) {
  // Track 0 claims 2 records but holds 3; track 1 claims 9 but holds 1, so
  // the walk from track 1 goes on into the records after it.
  OpenAndSelect(ImageBuilder()
                    .Track(0, {{0, 0, 1, 1, 2, PatternData(0, 1, 256)},
                               {0, 0, 2, 1, 2, PatternData(0, 2, 256)},
                               {0, 0, 3, 1, 2, PatternData(0, 3, 256)}})
                    .Track(1, {{0, 1, 1, 1, 9, PatternData(1, 1, 256)}})
                    .Track(2, {{1, 0, 1, 1, 1, PatternData(2, 1, 256)}})
                    .Build());
  EXPECT_EQ(Sector(0, 0, 0, 2), PatternData(0, 2, 256));
  // R 2 stands at position 1 and claims 2, so the walk ends on it and the third record is not
  // looked at.
  EXPECT_TRUE(Sector(0, 0, 0, 3).empty());
  // Asks on track 1 for an ID stored on track 2. The count of 9 lets the walk go on past its one
  // record, and the next record in the file is track 2's.
  EXPECT_EQ(Sector(1, 1, 0, 1), PatternData(2, 1, 256));
}

TEST_F(D88ImageTest, CopiesOfARecordEndTheWalkWhereEachWould) {
  // A chain of copies of one record that no lookup has (a file made to be
  // slow is one), then the sector looked for: found only where no copy's
  // count ends the walk first. Runs long enough to cross the reads.
  struct Case {
    int copies;
    int dataSize;
    uint16_t sectorCount;  // of every copy
  };
  std::vector<Case> cases;
  for (int copies : {1, 2, 3, 100, 1023, 1024, 1025, 4000, 20000}) {
    for (int dataSize : {0, 1, 256}) {
      // Leaves out 20000 copies of 272 bytes, about 5.4 MB, to keep the files small, while the
      // same number of short copies stays in.
      if (copies * (16 + dataSize) > 2'000'000) continue;
      // The counts around the number of copies are the ones that matter: `copies` ends the walk on
      // the last copy, `copies + 1` is the first that lets it through.
      for (int count : {1, copies - 1, copies, copies + 1, 0xFFFF}) {
        // For a single copy, `copies - 1` is 0, and a count of 0 ends a walk by a rule of its own,
        // so it is left out.
        if (count >= 1 && count <= 0xFFFF) {
          cases.push_back({copies, dataSize, static_cast<uint16_t>(count)});
        }
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.copies << " copies of " << c.dataSize << " bytes, count " << c.sectorCount);
    std::vector<SectorRecord> records(
        static_cast<size_t>(c.copies),
        SectorRecord{0, 0, 0, 0, c.sectorCount, Bytes(static_cast<size_t>(c.dataSize), 0xE5)});
    // The sector looked for comes right after the copies and claims 1. At its position that count
    // is no reason to stop, and in any case the ID is found there.
    records.push_back({0, 0, 1, 1, 1, PatternData(0, 1, 256)});
    OpenAndSelect(ImageBuilder().Track(0, records).Build());
    // Copy k (from 0) ends the walk where k is its count less one.
    const bool reached = c.sectorCount > c.copies;
    // With 100 copies, a count of 100 ends the walk at position 99, the last copy. A count of 101
    // would need position 100, where the sought sector already stands.
    EXPECT_EQ(Sector(0, 0, 0, 1), reached ? PatternData(0, 1, 256) : Bytes());
  }
}

TEST_F(D88ImageTest, ACopyThatDiffersBreaksTheRunWhereItLies) {
  // Copies, one whose count ends the walk or whose ID is looked for among
  // them, then more copies: the walk sees the one that differs.
  const SectorRecord copy{0, 0, 0, 0, 0xFFFF, Bytes(4, 0xE5)};
  // The records are 16 + 4 = 20 bytes, so the one that differs lies at the start of the run, right
  // after its first record, or at about 10000 and 30000 bytes into it, the last being past the
  // first 16384 bytes of the file.
  for (int at : {0, 1, 500, 1500}) {
    SCOPED_TRACE(at);
    std::vector<SectorRecord> ending(3000, copy);
    // At position `at` a count of `at + 1` ends the walk, so the sector at the end of the chain
    // must not be found, even though the records before and after look alike.
    ending[static_cast<size_t>(at)].sectorCount = static_cast<uint16_t>(at + 1);
    ending.push_back({0, 0, 1, 1, 1, PatternData(0, 1, 256)});
    OpenAndSelect(ImageBuilder().Track(0, ending).Build());
    EXPECT_TRUE(Sector(0, 0, 0, 1).empty());

    std::vector<SectorRecord> holding(3000, copy);
    // The data is 4 bytes long as in the copies, so the records after it keep their places and
    // only the header and the data tell it apart.
    holding[static_cast<size_t>(at)] = {0, 0, 1, 1, 0xFFFF, PatternData(0, 1, 4)};
    OpenAndSelect(ImageBuilder().Track(0, holding).Build());
    EXPECT_EQ(Sector(0, 0, 0, 1), PatternData(0, 1, 4));

    std::vector<SectorRecord> otherData(3000, copy);
    // A difference in the data must not end or shift the walk, since stepping depends on the
    // headers alone.
    otherData[static_cast<size_t>(at)].data.back() = 0x00;  // the same header
    otherData.push_back({0, 0, 1, 1, 1, PatternData(0, 1, 256)});
    OpenAndSelect(ImageBuilder().Track(0, otherData).Build());
    EXPECT_EQ(Sector(0, 0, 0, 1), PatternData(0, 1, 256));
  }
}

struct TrackEntryCase {
  const char* what;
  // The track table entry to store for track 0. The value 1 is a marker here: it leaves the table
  // as built, for the cases that test the track index instead.
  uint32_t entry;
  int32_t track;
};

void PrintTo(const TrackEntryCase& c, std::ostream* os) { *os << c.what; }

class AbsentTrackTest : public D88ImageTest,
                        public ::testing::WithParamInterface<TrackEntryCase> {};

TEST_P(AbsentTrackTest, ReadsFindNothing) {
  ImageBuilder builder;
  builder.StandardTracks(0, 1);
  if (GetParam().entry != 1) builder.TrackEntry(0, GetParam().entry);
  OpenAndSelect(builder.Build());
  Bytes buffer(64, kUntouched);
  EXPECT_TRUE(Sector(GetParam().track, 0, 0, 1).empty());
  EXPECT_EQ(image_.ReadSectors(GetParam().track, 0, 0, 1, 1, buffer.data(), 64), 0);
  EXPECT_EQ(image_.ReadTrackIds(GetParam().track, buffer.data(), 64), 0);
  // One check for the run and the listing together: neither may have written to the buffer they
  // share.
  EXPECT_EQ(buffer, Bytes(64, kUntouched));
}

// The image holds two tracks of 16 records, so its size is 688 + 2 * 16 * 272 = 9392, and the
// entry beyond it is 9393, the first value that is refused. The indices -1 and 164 lie just
// outside 0 to 163.
INSTANTIATE_TEST_SUITE_P(Entries, AbsentTrackTest,
                         ::testing::Values(TrackEntryCase{"zero", 0, 0},
                                           TrackEntryCase{"beyond the image size",
                                                          0x2B0 + 2 * 16 * 272 + 1, 0},
                                           TrackEntryCase{"top bit set", 0x80000000u, 0},
                                           TrackEntryCase{"minus one", 0xFFFFFFFFu, 0},
                                           TrackEntryCase{"index below range", 1, -1},
                                           TrackEntryCase{"index above range", 1, 164},
                                           TrackEntryCase{"index far above range", 1, INT32_MAX}),
                         CaseName());

TEST_F(D88ImageTest, TrackEntryEqualToTheImageSizeIsUsable) {
  // The entry points at the byte after this image: here, the next image's
  // header, which reads as a record with ID (0, 0, 0, 0).
  const Bytes first = ImageBuilder().TrackEntry(0, 0x2B0).Build();
  OpenAndSelect(d88test::Concat(first, Header(0x2B0)));
  Bytes buffer(4, kUntouched);
  // The buffer has room for one entry, so the listing stops after the first record and does not go
  // on through the rest of the header.
  EXPECT_EQ(image_.ReadTrackIds(0, buffer.data(), 4), 4);
  EXPECT_EQ(buffer, Bytes(4, 0));
}

TEST_F(D88ImageTest, TrackEntryOfOneIsUsable) {
  // The entry points one byte into the image's own header: whatever the
  // bytes there say is read as a record, as at any other offset.
  OpenAndSelect(ImageBuilder().Name("AB").TrackEntry(5, 1).Build());
  EXPECT_EQ(image_.TrackOffset(5), 1);
  Bytes buffer(4, kUntouched);
  EXPECT_EQ(image_.ReadTrackIds(5, buffer.data(), 4), 4);
  // From offset 1 the name gives its second letter and then zeros, which are read as C, H, R and
  // N.
  EXPECT_EQ(buffer, (Bytes{'B', 0, 0, 0}));
}

TEST_F(D88ImageTest, SectorCutOffByTheEndOfTheFileGivesWhatArrived) {
  Bytes file = ImageBuilder().StandardTracks(0, 0, 2).Build();
  // Takes 56 bytes off the second sector's data and leaves 256 - 56 = 200.
  file.resize(file.size() - 56);
  OpenAndSelect(file);
  EXPECT_EQ(Sector(0, 0, 0, 2), PatternData(0, 2, 200));
  Bytes buffer(512, kUntouched);
  // The second step of the run gets 200 of 256 bytes. It is copied but not counted, so the result
  // is the 256 bytes of the first step.
  EXPECT_EQ(image_.ReadSectors(0, 0, 0, 1, 1, buffer.data(), 512), 256);
}

TEST_F(D88ImageTest, NoOpenFileReadsNothing) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "Close()" : "Open()");
    OpenAndSelect(ImageBuilder().StandardTracks(0, 0).Build());
    if (close) {
      image_.Close();
    } else {
      // Opening with no path must leave the same state as closing, so both go through the same
      // checks.
      ASSERT_TRUE(image_.Open());
    }
    EXPECT_EQ(image_.ImageCount(), 0);
    EXPECT_EQ(image_.MediaType(), -1);
    EXPECT_EQ(image_.FileSize(), 0);
    Bytes buffer(256, kUntouched);
    EXPECT_EQ(image_.ReadSector(0, 0, 0, 1, 1, buffer.data(), 256), 0);
    EXPECT_EQ(image_.ReadSectors(0, 0, 0, 1, 1, buffer.data(), 256), 0);
    EXPECT_EQ(image_.ReadTrackIds(0, buffer.data(), 256), 0);
    EXPECT_EQ(buffer, Bytes(256, kUntouched));
    EXPECT_FALSE(image_.Select(0));
  }
}

// --- Looking up many sectors in one walk ------------------------------------

using Found = quorlin::SectorLookupResult;

struct LookupCase {
  const char* what;
  Bytes file;
  int32_t track;
  // The results are checked by position, so the order of the lookups is part of the case; it need
  // not follow the order on the disk.
  std::vector<std::pair<quorlin::SectorId, Found>> lookups;  // each ID and what it finds
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

std::vector<LookupCase> LookupCases() {
  Bytes cutOff = ImageBuilder().StandardTracks(0, 0, 4).Build();
  cutOff.resize(cutOff.size() - 272 - 8);  // R 4 gone, R 3's data cut short
  Bytes pastEnd = ImageBuilder().StandardTracks(0, 1, 2).Build();
  // Only 8 of the 16 bytes of track 1's first header are left. The track table still names the
  // track, which makes it a track past the end and not an absent one.
  pastEnd.resize(0x2B0 + 2 * 272 + 8);  // track 1 starts 8 bytes before the end
  auto duplicates = StandardTrack(0, 4);
  duplicates[3].r = 2;  // a second R 2, never read
  // Where a track's count of 9 lets the walk run on, the next track's record stands at position 1
  // and claims 1, which would end a walk only at position 0. So the search for the missing R 2
  // goes on to the end of the file, and its result is `kEndedByTheFile` and not `kNotOnTrack`.
  return {
      {"every ID of a track, out of order",
       ImageBuilder().StandardTracks(0, 0).Build(),
       0,
       {{{0, 0, 16, 1}, Found::kFound},
        {{0, 0, 1, 1}, Found::kFound},
        {{0, 0, 9, 1}, Found::kFound}}},
      {"IDs not on the track, or outside 0..255",
       ImageBuilder().StandardTracks(0, 0, 4).Build(),
       0,
       {{{0, 0, 5, 1}, Found::kNotOnTrack},
        {{0, 0, 2, 2}, Found::kNotOnTrack},
        {{256, 0, 1, 1}, Found::kNotOnTrack},
        {{0, 0, 3, 1}, Found::kFound}}},
      {"the first of two equal IDs",
       ImageBuilder().Track(0, duplicates).Build(),
       0,
       {{{0, 0, 2, 1}, Found::kFound}, {{0, 0, 4, 1}, Found::kNotOnTrack}}},
      {"a sector count of 0 ends the walk before its ID",
       ImageBuilder()
           .Track(0, {{0, 0, 1, 1, 3, PatternData(0, 1, 256)},
                      {0, 0, 2, 1, 0, PatternData(0, 2, 256)},
                      {0, 0, 3, 1, 3, PatternData(0, 3, 256)}})
           .Build(),
       0,
       {{{0, 0, 1, 1}, Found::kFound},
        {{0, 0, 2, 1}, Found::kNotOnTrack},
        {{0, 0, 3, 1}, Found::kNotOnTrack}}},
      {"the walk goes on into the next track while the count allows",
       ImageBuilder()
           .Track(0, {{0, 0, 1, 1, 9, PatternData(0, 1, 256)}})
           .Track(1, {{0, 1, 1, 1, 1, PatternData(1, 1, 256)}})
           .Build(),
       0,
       {{{0, 1, 1, 1}, Found::kFound}, {{0, 0, 2, 1}, Found::kEndedByTheFile}}},
      {"the file ends inside the track",
       cutOff,
       0,
       {{{0, 0, 3, 1}, Found::kFound}, {{0, 0, 4, 1}, Found::kEndedByTheFile}}},
      {"the track starts past the end of the file",
       pastEnd,
       1,
       {{{0, 1, 1, 1}, Found::kTrackPastEnd}}},
      {"an absent track",
       ImageBuilder().StandardTracks(0, 0).Build(),
       1,
       {{{0, 1, 1, 1}, Found::kTrackAbsent}, {{0, 1, 2, 1}, Found::kTrackAbsent}}},
      {"a bad track index",
       ImageBuilder().StandardTracks(0, 0).Build(),
       164,
       {{{82, 0, 1, 1}, Found::kTrackAbsent}}},
  };
}

class LookupTest : public D88ImageTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, OneWalkFindsWhatReadSectorReads) {
  const LookupCase& c = GetParam();
  OpenAndSelect(c.file);
  std::vector<quorlin::SectorLookup> lookups(c.lookups.size());
  for (size_t i = 0; i < lookups.size(); ++i) lookups[i].id = c.lookups[i].first;
  image_.FindSectors(c.track, lookups.data(), static_cast<int32_t>(lookups.size()));
  for (size_t i = 0; i < lookups.size(); ++i) {
    const quorlin::SectorId id = lookups[i].id;
    SCOPED_TRACE(testing::Message() << "R " << id.r);
    EXPECT_EQ(lookups[i].result, c.lookups[i].second);
    // Reads the same ID once more by a walk of its own. A lookup that found the sector must lead
    // to the same bytes, and one that did not must go with an empty read.
    const Bytes read = Sector(c.track, id.c, id.h, id.r, id.n, 256);
    Bytes data(256, kUntouched);
    if (lookups[i].result == Found::kFound) {
      data.resize(image_.ReadRecordData(lookups[i].record, data.data(), 256));
      EXPECT_EQ(Bytes(lookups[i].record.bytes, lookups[i].record.bytes + 4),
                (Bytes{static_cast<uint8_t>(id.c), static_cast<uint8_t>(id.h),
                       static_cast<uint8_t>(id.r), static_cast<uint8_t>(id.n)}));
      // Holds because these cases have at most 256 data bytes in a sector and 256 are asked for,
      // so the bytes read are all that the file has of it.
      EXPECT_EQ(lookups[i].record.dataInFile, static_cast<int32_t>(data.size()));
    } else {
      data.clear();
    }
    EXPECT_EQ(data, read);
  }
  EXPECT_EQ(image_.ReadError(), 0);
}

INSTANTIATE_TEST_SUITE_P(Walks, LookupTest, ::testing::ValuesIn(LookupCases()), CaseName());

// A listing a failed read ends says so, whichever walk of the sweep it is,
// the first among them; one that ends at the end of the file does not.
TEST_F(ReadErrorTest, AListingSaysWhenTheSystemFailedARead) {
  const Bytes file = ImageBuilder().StandardTracks(0, 79).Build();
  OpenAndSelect(file);
  // Track 70's second record lies far past the first window.
  FailReads(0x2B0 + (70 * 16 + 1) * 272, 0x2B0 + (70 * 16 + 1) * 272 + 1);
  quorlin::ChainWalk walks[2];
  for (quorlin::ChainWalk& walk : walks) {
    walk.listing = true;
    // More than the 16 records of a track, so the limit is not what ends either listing.
    walk.maxRecords = 64;
  }
  walks[0].start = image_.TrackOffset(70);
  walks[1].start = image_.TrackOffset(79);
  image_.Sweep(walks, 2);
  EXPECT_TRUE(walks[0].readFailed);
  EXPECT_EQ(walks[0].error, d88test::ReadFaults::kError);
  // The record before the failure is still handed out, and the count says how far the listing got.
  EXPECT_EQ(walks[0].listed, 1);
  EXPECT_FALSE(walks[1].readFailed);
  EXPECT_EQ(walks[1].error, 0);
  // The failure on the other track does not end this walk, although both are served by the same
  // pass and this one lies further on in the file.
  EXPECT_EQ(walks[1].listed, 16);
}

TEST_F(ReadErrorTest, LookupSaysWhenTheSystemFailedARead) {
  const Bytes file = ImageBuilder().StandardTracks(0, 79).Build();
  OpenAndSelect(file);
  // Track 70's second record lies far past the first window.
  FailReads(0x2B0 + (70 * 16 + 1) * 272, 0x2B0 + (70 * 16 + 1) * 272 + 1);
  quorlin::SectorLookup lookups[2];
  lookups[0].id = quorlin::SectorId{35, 0, 1, 1};
  lookups[1].id = quorlin::SectorId{35, 0, 2, 1};
  image_.FindSectors(70, lookups, 2);
  EXPECT_EQ(lookups[0].result, Found::kFound);
  // R 1 was found before the walk came to the bad header, so it keeps its result. R 2 is reported
  // as a failed read and not as missing, because the walk cannot know what is there.
  EXPECT_EQ(lookups[1].result, Found::kReadFailed);
  // The error comes back with the lookup, and only with the one it cost.
  EXPECT_EQ(lookups[0].error, 0);
  EXPECT_EQ(lookups[1].error, d88test::ReadFaults::kError);
  EXPECT_EQ(image_.ReadError(), d88test::ReadFaults::kError);
  uint8_t data[256];
  // The failing byte is now the first data byte of the record already found. Its header is held in
  // the lookup, so only the copying of the data can fail.
  FailReads(0x2B0 + 70 * 16 * 272 + 16, 0x2B0 + 70 * 16 * 272 + 17);
  EXPECT_EQ(image_.ReadRecordData(lookups[0].record, data, 256), -1);
  // Cleared so that the next call starts without an error on record; the overload hands out the
  // error of its own read.
  image_.ClearReadError();
  quorlin::SystemError error = 0;
  EXPECT_EQ(image_.ReadRecordData(lookups[0].record, data, 256, &error), -1);
  EXPECT_EQ(error, d88test::ReadFaults::kError);
  FailReads(0, 0);
  EXPECT_EQ(image_.ReadRecordData(lookups[0].record, data, 256, &error), 256);
  EXPECT_EQ(error, 0);
}

// --- Runs of sectors ----------------------------------------------------------

TEST_F(D88ImageTest, RunsCrossTracksAndCylinders) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 7).Build());
  struct Run {
    int32_t track, firstR, sectors;
  };
  // The runs go past the last sector in different ways: from track 0 to head 1 of the same
  // cylinder, from track 1 to the next cylinder, over two whole tracks, and from R 9 of track 1
  // through its last 8 sectors and the 32 of tracks 2 and 3, which makes 40.
  for (const Run& run :
       std::vector<Run>{{0, 1, 3}, {0, 16, 2}, {1, 16, 2}, {2, 1, 32}, {1, 9, 40}}) {
    const int32_t bytes = 256 * run.sectors;
    Bytes buffer(bytes, kUntouched);
    EXPECT_EQ(image_.ReadSectors(run.track, run.track / 2, run.track % 2, run.firstR, 1,
                                 buffer.data(), bytes),
              bytes)
        << run.track << " " << run.firstR;
    EXPECT_EQ(buffer, d88test::StandardRunData(run.track, run.firstR, bytes));
  }
}

TEST_F(D88ImageTest, RunStopsAtTheFirstMissingSector) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 0, 4).Build());
  Bytes buffer(2048, kUntouched);
  // R 2, 3 and 4 give 3 * 256 = 768 bytes. The sector range still ends at 16, so the run asks for
  // R 5 on the same track, finds nothing and stops instead of going to track 1.
  EXPECT_EQ(image_.ReadSectors(0, 0, 0, 2, 1, buffer.data(), 2048), 768);
  Bytes want = d88test::StandardRunData(0, 2, 768);
  want.resize(2048, kUntouched);
  EXPECT_EQ(buffer, want);
}

TEST_F(D88ImageTest, ShortSectorEndsTheRunAfterItsData) {
  OpenAndSelect(ImageBuilder()
                    .Track(0, {{0, 0, 1, 1, 3, PatternData(0, 1, 256)},
                               {0, 0, 2, 1, 3, PatternData(0, 2, 100)},
                               {0, 0, 3, 1, 3, PatternData(0, 3, 256)}})
                    .Build());
  Bytes buffer(768, kUntouched);
  EXPECT_EQ(image_.ReadSectors(0, 0, 0, 1, 1, buffer.data(), 768), 256);
  // The 100 bytes of the short sector are in the buffer but not in the returned 256, and nothing
  // of R 3 follows them.
  Bytes want = d88test::Concat(PatternData(0, 1, 256), PatternData(0, 2, 100));
  want.resize(768, kUntouched);
  EXPECT_EQ(buffer, want);
}

TEST_F(D88ImageTest, LastStepOfARunIsPartial) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 0).Build());
  Bytes buffer(300, kUntouched);
  // One whole step of 256 bytes and a last one of 44. The last step is complete with what was
  // asked for, so it counts although its sector holds more.
  EXPECT_EQ(image_.ReadSectors(0, 0, 0, 1, 1, buffer.data(), 300), 300);
  EXPECT_EQ(buffer, d88test::StandardRunData(0, 1, 300));
}

TEST_F(D88ImageTest, SectorRangeSetsWhereRunsCrossTracks) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 1).Build());
  image_.SetSectorRange(3, 4);
  Bytes buffer(768, kUntouched);
  // R 4 is the last of the range, so the run goes straight on to track 1 and begins there at R 3,
  // the first of the range, though the tracks have 16 sectors each.
  EXPECT_EQ(image_.ReadSectors(0, 0, 0, 4, 1, buffer.data(), 768), 768);
  EXPECT_EQ(buffer, d88test::Concat(d88test::Concat(PatternData(0, 4, 256), PatternData(1, 3, 256)),
                                    PatternData(1, 4, 256)));
}

TEST_F(D88ImageTest, RunWithNothingToReadReadsNothing) {
  OpenAndSelect(ImageBuilder().StandardTracks(0, 0).Build());
  struct Call {
    int32_t n, totalBytes;
  };
  // A size code of 24 would need steps of 128 << 24 = 2^31 bytes, one more than a signed 32-bit
  // count holds, so 23 is the last code accepted.
  for (const Call& call : std::vector<Call>{
           {1, 0}, {1, -256}, {1, INT32_MIN}, {-1, 256}, {24, 256}, {31, 256}, {INT32_MAX, 256}}) {
    Bytes buffer(256, kUntouched);
    EXPECT_EQ(image_.ReadSectors(0, 0, 0, 1, call.n, buffer.data(), call.totalBytes), 0)
        << call.n << " " << call.totalBytes;
    EXPECT_EQ(buffer, Bytes(256, kUntouched));
  }
}

TEST_F(D88ImageTest, RunKeepsItsSizeCode) {
  std::vector<SectorRecord> track;
  for (uint8_t r = 1; r <= 3; ++r) track.push_back({0, 0, r, 0, 3, PatternData(0, r, 128)});
  OpenAndSelect(ImageBuilder().Track(0, track).Build());
  Bytes buffer(384, kUntouched);
  // The steps are 128 << 0 = 128 bytes, so three sectors fill the 384. A run that changed N on the
  // way would not find the next sector.
  EXPECT_EQ(image_.ReadSectors(0, 0, 0, 1, 0, buffer.data(), 384), 384);
  EXPECT_EQ(buffer, d88test::Concat(d88test::Concat(PatternData(0, 1, 128), PatternData(0, 2, 128)),
                                    PatternData(0, 3, 128)));
}

// --- Damaged files --------------------------------------------------------------

// Every prefix of a valid file opens cleanly, and each read gives exactly
// the bytes of that prefix.
TEST_F(D88ImageTest, EveryTruncationReadsExactlyWhatIsLeft) {
  const Bytes whole = ImageBuilder().StandardTracks(0, 1, 2).Build();
  // Where the data of a sector starts: the header of the image, the records before it at 272 bytes
  // each, and its own 16-byte header. For track 1, R 2, that is 688 + 3 * 272 + 16 = 1520.
  auto dataStart = [](int track, int r) { return 0x2B0 + (2 * track + (r - 1)) * 272 + 16; };
  // Goes through all 1777 lengths from 0 to 688 + 4 * 272 = 1776, so each byte of the file is the
  // last one once.
  for (size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    const Bytes file(whole.begin(), whole.begin() + length);
    OpenBytes(file);
    if (length < 0x2B0) {
      EXPECT_EQ(image_.ImageCount(), 0);
      EXPECT_FALSE(image_.Select(0));
      continue;
    }
    ASSERT_TRUE(image_.Select(0));
    for (int track = 0; track < 2; ++track) {
      for (int r = 1; r <= 2; ++r) {
        const long start = dataStart(track, r);
        const long left = static_cast<long>(length) - start;
        // The bytes of this sector that the prefix still holds: none when it ends before the data,
        // at most the 256 the sector has, otherwise the difference.
        const size_t want = left < 0 ? 0 : left > 256 ? 256 : left;
        Bytes expected = PatternData(track, r, 256);
        expected.resize(want);
        EXPECT_EQ(Sector(track, track / 2, track % 2, r), expected);
      }
      long complete = 0;
      // Counts the sectors whose header is whole, as a listing needs no data. A file that ends
      // right after a header gives the entry although the sector reads as empty.
      for (int r = 1; r <= 2; ++r) complete += static_cast<long>(length) >= dataStart(track, r);
      uint8_t ids[8];
      EXPECT_EQ(image_.ReadTrackIds(track, ids, 8), 4 * complete);
    }
  }
}

}  // namespace

namespace {

// --- Track listing -----------------------------------------------------------

struct ListingCase {
  const char* what;
  std::vector<SectorRecord> track;
  size_t cutFromEnd;  // bytes taken off the end of the file
  // Must not be above 80, the size of the buffer that the test lists into.
  int32_t maxBytes;
  Bytes ids;
};

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }

// Writes out the entries a listing must give, C, H, R and N for each R, with the first two at 0
// and N at 1 unless told otherwise.
Bytes Ids(std::initializer_list<uint8_t> rs, uint8_t c = 0, uint8_t h = 0, uint8_t n = 1) {
  Bytes ids;
  for (uint8_t r : rs) {
    for (uint8_t byte : {c, h, r, n}) ids.push_back(byte);
  }
  return ids;
}

SectorRecord Record(uint8_t r, uint16_t sectorCount, int size = 256) {
  return {0, 0, r, 1, sectorCount, PatternData(0, r, size)};
}

class ListingTest : public D88ImageTest, public ::testing::WithParamInterface<ListingCase> {};

std::vector<ListingCase> ListingCases();

TEST_P(ListingTest, ListsIdsInDiskOrder) {
  Bytes file = ImageBuilder().Track(0, GetParam().track).Build();
  file.resize(file.size() - GetParam().cutFromEnd);
  OpenAndSelect(file);
  // The whole 80 bytes are compared, whatever the limit of the case, so an entry written beyond
  // the limit or in part is noticed.
  Bytes buffer(80, kUntouched);
  const int32_t got = image_.ReadTrackIds(0, buffer.data(), GetParam().maxBytes);
  ASSERT_EQ(got, static_cast<int32_t>(GetParam().ids.size()));
  Bytes want = GetParam().ids;
  want.resize(80, kUntouched);
  EXPECT_EQ(buffer, want);
}

// A limit of 43 bytes holds ten entries, and the 3 bytes left over stay untouched. In the case
// with counts of 0, the third record claims 3 and stands at position 2, which ends the listing
// before R 4. Cutting 256 + 8 bytes leaves half of the third header, so that record is not listed;
// cutting 100 leaves its header whole, and it is.
std::vector<ListingCase> ListingCases() {
  return {
      ListingCase{"whole track", StandardTrack(0), 0, 64,
                  Ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
      ListingCase{"buffer for ten", StandardTrack(0), 0, 40, Ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      ListingCase{"whole entries only", StandardTrack(0), 0, 43,
                  Ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      ListingCase{"buffer below one entry", StandardTrack(0), 0, 3, {}},
      ListingCase{"no buffer", StandardTrack(0), 0, 0, {}},
      ListingCase{"negative buffer", StandardTrack(0), 0, -4, {}},
      ListingCase{"records in disk order",
                  {Record(9, 3), Record(2, 3), Record(9, 3)},
                  0,
                  80,
                  Ids({9, 2, 9})},
      ListingCase{"count 0 is listed and ends nothing",
                  {Record(1, 0), Record(2, 0), Record(3, 3), Record(4, 3)},
                  0,
                  80,
                  Ids({1, 2, 3})},
      ListingCase{"count of the record just read ends it",
                  {Record(1, 9), Record(2, 2), Record(3, 9)},
                  0,
                  80,
                  Ids({1, 2})},
      ListingCase{"short header at the end of the file",
                  {Record(1, 5), Record(2, 5), Record(3, 5)},
                  256 + 8,
                  80,
                  Ids({1, 2})},
      ListingCase{"data cut off at the end of the file",
                  {Record(1, 5), Record(2, 5), Record(3, 5)},
                  100,
                  80,
                  Ids({1, 2, 3})},
  };
}

INSTANTIATE_TEST_SUITE_P(Tracks, ListingTest, ::testing::ValuesIn(ListingCases()), CaseName());

TEST_F(D88ImageTest, ListingGivesTheStoredIdBytes) {
  OpenAndSelect(ImageBuilder()
                    .Track(7, {{200, 255, 0, 7, 2, Bytes(3, 0)}, {3, 1, 4, 0, 2, Bytes(128, 0)}})
                    .Build());
  Bytes buffer(8, kUntouched);
  EXPECT_EQ(image_.ReadTrackIds(7, buffer.data(), 8), 8);
  // The bytes come as stored, with no check that they make sense: 200 and 255 stay as they are,
  // and a size code of 7 goes with only 3 bytes of data.
  EXPECT_EQ(buffer, (Bytes{200, 255, 0, 7, 3, 1, 4, 0}));
}

TEST_F(D88ImageTest, RecordListingGivesWholeHeadersWhereTheyLie) {
  const Bytes file = ImageBuilder()
                         .Track(7, {{200, 255, 0, 7, 3, Bytes(3, 0), 0x40, 0x10, 0xB0},
                                    {3, 1, 4, 0, 3, Bytes(128, 0)},
                                    {3, 1, 5, 1, 3, Bytes(256, 0)}})
                         .Build();
  // The file ends 56 bytes into the last record's data.
  OpenAndSelect(Bytes(file.begin(), file.end() - 200));
  EXPECT_EQ(image_.FileSize(), static_cast<int64_t>(file.size() - 200));
  EXPECT_EQ(image_.TrackOffset(7), 0x2B0);
  // No entry was set for track 6, so it counts as absent, and the listing of it below gives
  // nothing.
  EXPECT_EQ(image_.TrackOffset(6), -1);
  quorlin::SectorRecordHeader records[4];
  ASSERT_EQ(image_.ReadTrackRecords(7, records, 4), 3);
  EXPECT_EQ(records[0].offset, 0x2B0);
  EXPECT_EQ(records[0].Id(), (quorlin::SectorId{200, 255, 0, 7}));
  EXPECT_EQ(records[0].SectorCount(), 3);
  EXPECT_EQ(records[0].DataSize(), 3);
  EXPECT_EQ(records[0].dataInFile, 3);
  EXPECT_EQ(records[0].Density(), 0x40);
  EXPECT_EQ(records[0].DeletedMark(), 0x10);
  EXPECT_EQ(records[0].Status(), 0xB0);
  EXPECT_EQ(records[1].offset, 0x2B0 + 16 + 3);
  EXPECT_EQ(records[1].Status(), 0);
  // The offsets follow from the stored sizes: 688 + 16 + 3 = 707 for the second record and 707 +
  // 16 + 128 = 851 for the third. Its data starts at 867 and the file ends at 923, which leaves 56
  // bytes.
  EXPECT_EQ(records[2].offset, 0x2B0 + 2 * 16 + 3 + 128);
  EXPECT_EQ(records[2].DataSize(), 256);
  EXPECT_EQ(records[2].dataInFile, 56);
  // The limit cuts the listing to two records although the track has three.
  EXPECT_EQ(image_.ReadTrackRecords(7, records, 2), 2);
  EXPECT_EQ(image_.ReadTrackRecords(6, records, 4), 0);
}

TEST_F(D88ImageTest, RecordListingEndsWhereTheIdListingEnds) {
  for (const ListingCase& c : ListingCases()) {
    SCOPED_TRACE(c.what);
    Bytes file = ImageBuilder().Track(0, c.track).Build();
    file.resize(file.size() - c.cutFromEnd);
    OpenAndSelect(file);
    quorlin::SectorRecordHeader records[20];
    // The limit in records is the byte limit divided by 4: 43 gives 10, 3 gives 0 and -4 gives -1,
    // which must list nothing. It stays within the 20 headers the array holds.
    const int32_t listed = image_.ReadTrackRecords(0, records, c.maxBytes / 4);
    Bytes ids;
    for (int32_t i = 0; i < listed; ++i)
      ids.insert(ids.end(), records[i].bytes, records[i].bytes + 4);
    EXPECT_EQ(ids, c.ids);
  }
}

// A sector range, the place to step from, and the track index and ID that must come out.
struct NextSectorCase {
  int32_t first, last;
  int32_t track;
  quorlin::SectorId id;
  int32_t nextTrack;
  quorlin::SectorId next;
};

TEST_F(D88ImageTest, NextSectorStepsAsRunsDo) {
  // R 17 lies past the last sector 16 and just goes on to 18, because the change of track happens
  // at the last R itself and not beyond it. In the final case head 5 goes to 0 and the cylinder
  // steps, as after head 1. No file is open in this test: stepping uses the range alone.
  for (const NextSectorCase& c : {
           NextSectorCase{1, 16, 14, {7, 0, 5, 1}, 14, {7, 0, 6, 1}},
           NextSectorCase{1, 16, 14, {7, 0, 16, 1}, 15, {7, 1, 1, 1}},
           NextSectorCase{1, 16, 15, {7, 1, 16, 1}, 16, {8, 0, 1, 1}},
           NextSectorCase{1, 16, 3, {1, 1, 17, 3}, 3, {1, 1, 18, 3}},
           NextSectorCase{5, 9, 0, {0, 0, 9, 2}, 1, {0, 1, 5, 2}},
           // The ends of the 32-bit range wrap instead of overflowing.
           NextSectorCase{1, 16, 0, {0, 0, INT32_MAX, 1}, 0, {0, 0, INT32_MIN, 1}},
           NextSectorCase{1,
                          INT32_MAX,
                          INT32_MAX,
                          {INT32_MAX, 5, INT32_MAX, 1},
                          INT32_MIN,
                          {INT32_MIN, 0, 1, 1}},
       }) {
    image_.SetSectorRange(c.first, c.last);
    int32_t track = c.track;
    quorlin::SectorId id = c.id;
    image_.NextSector(&track, &id);
    EXPECT_EQ(track, c.nextTrack) << c.id.r;
    EXPECT_EQ(id, c.next) << c.id.r;
  }
}

// --- Properties -------------------------------------------------------------

struct Properties {
  int32_t images;
  std::string name;
  int32_t mediaType;
  int32_t writeProtect;
};

bool operator==(const Properties& a, const Properties& b) {
  return a.images == b.images && a.name == b.name && a.mediaType == b.mediaType &&
         a.writeProtect == b.writeProtect;
}

void PrintTo(const Properties& p, std::ostream* os) {
  *os << "{images " << p.images << ", name \"" << p.name << "\", media " << p.mediaType
      << ", write protect " << p.writeProtect << "}";
}

TEST_F(D88ImageTest, PropertiesFollowTheReadersState) {
  // Also checks at each step that the reserved index stays at -1.
  auto properties = [this] {
    EXPECT_EQ(image_.AuxIndex(), -1);
    return Properties{image_.ImageCount(), image_.DiskName(), image_.MediaType(),
                      image_.WriteProtect()};
  };
  const Bytes image = ImageBuilder().Name("GAME DISK").MediaType(0x20).WriteProtect(0x10).Build();
  const Bytes file = d88test::Concat(d88test::Concat(image, image), image);

  EXPECT_EQ(properties(), (Properties{0, "", -1, -1})) << "fresh";
  OpenBytes(file);
  EXPECT_EQ(properties(), (Properties{3, "", -1, -1})) << "opened";
  ASSERT_TRUE(image_.Select(2));
  EXPECT_EQ(properties(), (Properties{3, "GAME DISK", 0x20, 0x10})) << "selected";
  ASSERT_TRUE(image_.Open());
  // Closing resets the count, the media type and the write-protect byte but leaves the name of the
  // last image.
  EXPECT_EQ(properties(), (Properties{0, "GAME DISK", -1, -1})) << "closed";
  OpenAndSelect(file);
  EXPECT_FALSE(image_.Select(3));
  // A failed selection, unlike closing, clears the name as well, while the count stays with the
  // open file.
  EXPECT_EQ(properties(), (Properties{3, "", -1, -1})) << "bad select";
  ASSERT_TRUE(image_.Select(0));
  EXPECT_FALSE(image_.Open(dir_.File("missing").c_str()));
  // A path that cannot be opened leaves the values of the last good open and selection in place,
  // even though no file is open any more.
  EXPECT_EQ(properties(), (Properties{3, "GAME DISK", 0x20, 0x10})) << "failed open";
}

TEST_F(D88ImageTest, DiskNameIsAlwaysTerminated) {
  // The name takes up all 16 bytes of its field with no 0 after it, so the reader has to supply
  // the end itself.
  OpenAndSelect(ImageBuilder().Name("ABCDEFGHIJKLMNOP").Build());
  EXPECT_STREQ(image_.DiskName(), "ABCDEFGHIJKLMNOP");
  // The length is given because the text has a 0 inside it, at which it would otherwise be cut
  // before reaching the image. The reader must stop there and drop the rest.
  OpenAndSelect(ImageBuilder().Name(std::string("AB\0CD", 5)).Build());
  EXPECT_STREQ(image_.DiskName(), "AB");
}

}  // namespace

namespace {

// Sector R (N 1) of `track`, with the track's C and H, as `image` reads it.
Bytes ReadOne(quorlin::D88Image& image, int32_t track, int32_t r) {
  Bytes sector(300, kUntouched);
  const int32_t got = image.ReadSector(track, track / 2, track % 2, r, 1, sector.data(), 300);
  sector.resize(static_cast<size_t>(got));
  return sector;
}

// Bytes in memory read as the file of those bytes does, by every operation:
// images, names, tracks, listings and sectors, whole or cut short.
TEST_F(D88ImageTest, BytesInMemoryReadAsTheFileOfThoseBytes) {
  const Bytes sample = d88test::SampleImage().Build();
  Bytes cut = sample;
  cut.resize(sample.size() / 2 + 7);
  Bytes pastEnd = ImageBuilder().StandardTracks(0, 3).Build();
  // Changes the low byte of the image's size field. The real size, 688 + 4 * 4352 = 18096, is
  // 0x46B0, so the field now says 0x46FF, 79 bytes more than the file has.
  pastEnd[0x1C] = 0xFF;  // a size past the file's end
  struct Case {
    const char* what;
    Bytes file;
  };
  for (const Case& c : {
           Case{"the sample", sample},
           Case{"cut short inside a sector", cut},
           Case{"three images", d88test::Concat(d88test::Concat(sample, Header(0x2B0)), sample)},
           Case{"an image past the end", pastEnd},
           Case{"a header alone", Header(0x2B0)},
           Case{"less than a header", Bytes(100, 0x41)},
           Case{"nothing", Bytes()},
       }) {
    SCOPED_TRACE(c.what);
    OpenBytes(c.file);
    quorlin::D88Image memory;
    ASSERT_TRUE(memory.OpenBytes(c.file.data(), static_cast<int64_t>(c.file.size())));
    EXPECT_TRUE(memory.IsOpen());
    ASSERT_EQ(memory.ImageCount(), image_.ImageCount());
    EXPECT_EQ(memory.FileSize(), image_.FileSize());
    // Starts at -1 and goes up to the count itself, so an index too low and one too high are
    // compared as well. After those no image is current, and the tracks of both readers must be
    // absent.
    for (int32_t index = -1; index <= image_.ImageCount(); ++index) {
      EXPECT_EQ(memory.ImageOffset(index), image_.ImageOffset(index));
      ASSERT_EQ(memory.Select(index), image_.Select(index)) << index;
      EXPECT_STREQ(memory.DiskName(), image_.DiskName());
      EXPECT_EQ(memory.MediaType(), image_.MediaType());
      for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
        ASSERT_EQ(memory.TrackOffset(track), image_.TrackOffset(track)) << track;
        // Both buffers start as zeros, so they can be compared whole even where a listing fills
        // only a part of them.
        uint8_t fromFile[4 * 40] = {};
        uint8_t fromMemory[4 * 40] = {};
        ASSERT_EQ(memory.ReadTrackIds(track, fromMemory, sizeof fromMemory),
                  image_.ReadTrackIds(track, fromFile, sizeof fromFile));
        EXPECT_EQ(std::memcmp(fromMemory, fromFile, sizeof fromFile), 0) << track;
        for (int32_t r = 1; r <= 17; ++r) {
          EXPECT_EQ(ReadOne(memory, track, r), ReadOne(image_, track, r)) << track << " R " << r;
        }
      }
    }
    EXPECT_EQ(memory.ReadError(), 0);
  }
}

// Bytes in memory move with the reader, and are let go by Close and by the
// next Open; a null pointer opens as a file of no bytes.
TEST_F(D88ImageTest, BytesInMemoryMoveAndAreLetGo) {
  const Bytes file = ImageBuilder().StandardTracks(0, 3).Build();
  quorlin::D88Image memory;
  ASSERT_TRUE(memory.OpenBytes(file.data(), static_cast<int64_t>(file.size())));
  quorlin::D88Image moved(std::move(memory));
  // The reader moved from must let go of the bytes, or two readers would go on using the same
  // memory.
  EXPECT_FALSE(memory.IsOpen());
  ASSERT_TRUE(moved.Select(0));
  EXPECT_EQ(ReadOne(moved, 2, 5), PatternData(2, 5, 256));
  // Bytes opened without an identity have the default one, all zeros, and the move must carry that
  // over too.
  EXPECT_EQ(moved.Identity(), quorlin::FileId());
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_FALSE(moved.Select(0));
  ASSERT_TRUE(moved.OpenBytes(nullptr, 0));
  // An empty input is an open file of length 0 and not a closed reader, so being open must not
  // depend on the pointer that was passed.
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.ImageCount(), 0);
  EXPECT_EQ(moved.FileSize(), 0);
  // A file opened after the bytes reads from the file alone.
  ASSERT_TRUE(moved.OpenBytes(file.data(), static_cast<int64_t>(file.size())));
  // The fixture writes this image to a file of its own, which `moved` then opens by name. The
  // bytes in memory are still open in `moved` until then.
  OpenBytes(ImageBuilder().Name("FILE").StandardTracks(0, 1).Build());
  const std::string path = dir_.File("image" + std::to_string(files_ - 1) + ".d88");
  ASSERT_TRUE(moved.Open(path.c_str()));
  ASSERT_TRUE(moved.Select(0));
  EXPECT_STREQ(moved.DiskName(), "FILE");
  // The file has only tracks 0 and 1, while the bytes opened before it had track 2 as well. An
  // empty result shows that nothing of them is left in the reader.
  EXPECT_EQ(ReadOne(moved, 2, 5), Bytes());
}

}  // namespace
