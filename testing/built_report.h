// The report's model worked out of a file made in a test, as d88info works
// it out.
#ifndef QUORLIN_TESTING_BUILT_REPORT_H_
#define QUORLIN_TESTING_BUILT_REPORT_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "d88/d88_image.h"
#include "info/disk_report.h"
#include "testing/d88_builder.h"
#include "testing/temp_dir.h"

namespace d88test {

/// The report on image 0 of `bytes`, written as "disk.d88" in a folder of
/// its own and named so. One at a time: all share one room.
class BuiltReport {
 public:
  explicit BuiltReport(const Bytes& bytes);
  BuiltReport(const BuiltReport&) = delete;
  BuiltReport& operator=(const BuiltReport&) = delete;

  /// Whether the file was written and opened.
  bool ok() const { return ok_; }
  const quorlin::DiskReport& report() const { return *report_; }
  /// Track `track`'s entry, failing the test where it is not listed.
  const quorlin::TrackEntry& Track(int32_t track) const;
  /// The folder the file is in, for what a test writes beside it.
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  quorlin::D88Image reader_;
  std::vector<uint8_t> area_ = std::vector<uint8_t>(quorlin::kPlanBytes);
  std::unique_ptr<quorlin::DiskReport> report_ = std::make_unique<quorlin::DiskReport>();
  bool ok_ = false;
};

}  // namespace d88test

#endif  // QUORLIN_TESTING_BUILT_REPORT_H_
