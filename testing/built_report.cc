/*
 * Writes a test's bytes to a temporary file and takes them through the steps of a report run,
 * leaving the model in report_. The order matters: the choice and the salvage decide the verdict,
 * which the count and the finish then need.
 */
#include "testing/built_report.h"

#include <gtest/gtest.h>

#include <string>

namespace d88test {

namespace {

quorlin::DiskReportRoom room;

}  // namespace

BuiltReport::BuiltReport(const Bytes& bytes) {
  const std::string path = dir_.File("disk.d88");
  ok_ = WriteFile(path, bytes) && reader_.Open(path.c_str());
  report_->room = &room;
  if (!ok_) return;
  // As the run reads a report: image 0 chosen and made current, read,
  // decided, every image counted.
  quorlin::ImageChoice choice;
  choice.imageCount = reader_.ImageCount();
  choice.unreadHeader = reader_.UnreadHeader();
  // With header 0 unread, Select is not called and CountImages below gets -1 for the image.
  choice.selected = choice.unreadHeader != 0 && reader_.Select(0);
  const quorlin::PlanSalvage* salvage =
      quorlin::ReadForReport(reader_, "disk.d88", choice, 0, area_.data(), report_.get());
  const quorlin::RunVerdict verdict = quorlin::DecideRun(choice, salvage);
  quorlin::ImageCounts counts;
  quorlin::CountImages(reader_, choice.selected ? 0 : -1, verdict.completeWithData, &room.counting,
                       &counts);
  quorlin::FinishReport(verdict, counts, report_.get());
}

const quorlin::TrackEntry& BuiltReport::Track(int32_t track) const {
  // A negative entry means not listed. EXPECT_GE lets the test go on, so entry 0 stands in to keep
  // the index in bounds.
  const int32_t entry = report_->trackEntryOf[track];
  EXPECT_GE(entry, 0) << "track " << track << " is not listed";
  return report_->tracks[entry >= 0 ? entry : 0];
}

}  // namespace d88test
