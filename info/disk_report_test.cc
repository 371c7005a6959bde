// What the report's model says of a track's walk: its records, the ones a
// lower track lists, and its notes.
#include "info/disk_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/built_report.h"
#include "testing/d88_builder.h"

namespace {

using d88test::ImageBuilder;
using d88test::SectorRecord;
using quorlin::SectorId;
using quorlin::TrackEntry;
using quorlin::TrackNoteKind;

class DiskReportTest : public ::testing::Test {
 protected:
  // The report on image 0 of `bytes`.
  void Report(const d88test::Bytes& bytes) {
    built_ = std::make_unique<d88test::BuiltReport>(bytes);
    ASSERT_TRUE(built_->ok());
  }
  const TrackEntry& Track(int32_t track) const { return built_->Track(track); }

  std::unique_ptr<d88test::BuiltReport> built_;
};

std::vector<int32_t> Rs(const TrackEntry& track) {
  std::vector<int32_t> rs;
  for (int32_t i = 0; i < track.recordCount; ++i) rs.push_back(track.Record(i).Id().r);
  return rs;
}

std::vector<TrackNoteKind> Kinds(const TrackEntry& track) {
  std::vector<TrackNoteKind> kinds;
  for (int32_t i = 0; i < track.noteCount; ++i) kinds.push_back(track.notes[i].kind);
  return kinds;
}

TEST_F(DiskReportTest, ARecordIsListedUnderTheLowestTrackWhoseWalkReachesIt) {
  // Track 1's entry points at the ninth record of track 0: its walk of 16
  // is track 0's last eight records, then the first eight of track 2,
  // which track 1 lists first.
  const int64_t kRecord = 16 + 256;
  Report(ImageBuilder()
             .Track(0, d88test::StandardTrack(0))
             .Track(2, d88test::StandardTrack(2))
             .TrackEntry(1, 0x2B0 + 8 * kRecord)
             .Build());
  const TrackEntry& one = Track(1);
  ASSERT_EQ(one.recordCount, 16);
  EXPECT_EQ(Rs(one), (std::vector<int32_t>{9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}));
  for (int32_t i = 0; i < one.recordCount; ++i) {
    EXPECT_EQ(one.Shared(i), i < 8) << i;
    EXPECT_EQ(one.Record(i).offset, 0x2B0 + (8 + i) * kRecord) << i;
    EXPECT_EQ(one.Record(i).Id().c, i < 8 ? 0 : 1) << i;
  }
  EXPECT_EQ(one.sharedCount, 8);
  EXPECT_EQ(one.sharedTrack, 0);
  EXPECT_EQ(one.sharedIndex, 8);
  // Its notes are on every record of its walk, the shared ones included:
  // none of the IDs is of track 1's place.
  ASSERT_GE(one.noteCount, 1);
  EXPECT_EQ(one.notes[0].kind, TrackNoteKind::kWrongPlace);
  EXPECT_EQ(one.notes[0].count, 16);
  EXPECT_EQ(one.notes[0].shown[0].r, 9);
  const TrackEntry& zero = Track(0);
  for (int32_t i = 0; i < zero.recordCount; ++i) EXPECT_FALSE(zero.Shared(i)) << i;
  // Track 2's first eight are track 1's, where its walk has them.
  const TrackEntry& two = Track(2);
  ASSERT_EQ(two.recordCount, 16);
  EXPECT_EQ(Rs(two), Rs(Track(0)));
  for (int32_t i = 0; i < two.recordCount; ++i) EXPECT_EQ(two.Shared(i), i < 8) << i;
  EXPECT_EQ(two.sharedCount, 8);
  EXPECT_EQ(two.sharedTrack, 1);
  EXPECT_EQ(two.sharedIndex, 8);
  EXPECT_EQ(two.noteCount, 0);
}

TEST_F(DiskReportTest, ANoteShowsItsFirstIdsAndCountsTheRest) {
  // Track 4 (C 2, H 0) with nine records of C 5 H 1, then three of its own
  // whose R repeats: one note of each kind, the first of them capped.
  std::vector<SectorRecord> records;
  for (int r = 1; r <= 9; ++r) records.push_back({5, 1, static_cast<uint8_t>(r), 1, 12, {}});
  for (int k = 0; k < 3; ++k) records.push_back({2, 0, 7, 1, 12, d88test::Bytes(256, 0x41)});
  for (SectorRecord& record : records) record.data.resize(256, 0x41);
  Report(ImageBuilder().Track(4, records).Build());
  const TrackEntry& four = Track(4);
  ASSERT_EQ(four.recordCount, 12);
  EXPECT_EQ(Kinds(four),
            (std::vector<TrackNoteKind>{TrackNoteKind::kWrongPlace, TrackNoteKind::kDuplicate}));
  EXPECT_EQ(four.notes[0].count, 9);
  for (int32_t i = 0; i < quorlin::kIdsPerNote; ++i) {
    const SectorId& shown = four.notes[0].shown[i];
    EXPECT_EQ(shown.c, 5);
    EXPECT_EQ(shown.h, 1);
    EXPECT_EQ(shown.r, i + 1);
  }
  // A duplicated ID is noted once, at its second record, however often
  // it comes again.
  EXPECT_EQ(four.notes[1].count, 1);
  EXPECT_EQ(four.notes[1].shown[0].r, 7);
}

}  // namespace
