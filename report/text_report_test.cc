// What the plain report and the map print of a model, read back from
// standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "report/printers.h"
#include "testing/built_report.h"
#include "testing/d88_builder.h"
#include "testing/temp_dir.h"

namespace {

// Builds a report from image bytes and captures what a printer writes, by pointing the process's
// standard output at a file for a while. Report must run before report(), which reads through
// `built_`.
class PrintersTest : public ::testing::Test {
 protected:
  // The report on image 0 of `bytes`.
  void Report(const d88test::Bytes& bytes) {
    built_ = std::make_unique<d88test::BuiltReport>(bytes);
    ASSERT_TRUE(built_->ok());
  }
  const quorlin::DiskReport& report() const { return built_->report(); }
  // What `print` writes on standard output.
  template <typename Print>
  std::string Printed(Print print) {
    const std::string path = dir_.File("printed.txt");
    std::fflush(stdout);
    // freopen closes the file behind stdout, so this duplicate is what keeps the original output
    // reachable.
    const int saved = dup(1);
    std::FILE* into = std::freopen(path.c_str(), "w", stdout);
    EXPECT_NE(into, nullptr);
    print();
    // Must come before dup2: text still buffered would otherwise go to the original output and be
    // missing from the file.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    if (std::FILE* back = std::fopen(path.c_str(), "r")) {
      // An int keeps EOF distinct from a byte of 0xFF.
      for (int c; (c = std::fgetc(back)) != EOF;) text.push_back(static_cast<char>(c));
      std::fclose(back);
    }
    return text;
  }

  d88test::TempDir dir_;
  std::unique_ptr<d88test::BuiltReport> built_;
};

TEST_F(PrintersTest, TheReportSaysTheOutputsThenTheTracks) {
  Report(d88test::SampleImage().RemoveTrack(49).Build());
  const std::string text = Printed([&] { quorlin::PrintTextReport(report()); });
  // Searching backwards from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(text.rfind("file: \"disk.d88\"\nimages: 1\n", 0), 0u) << text;
  const size_t outputs = text.find("\nquorlin outputs from image 0:\n");
  const size_t lacking = text.find("\nMUS05      768      0  lacks 768 bytes\n");
  const size_t tracks = text.find("\ntracks of image 0:\n");
  EXPECT_LT(outputs, lacking);
  EXPECT_LT(lacking, tracks);
  // npos is the largest size_t, so a missing tracks heading would pass the comparison above.
  EXPECT_NE(tracks, std::string::npos) << text;
  // Only consecutive indices share a line, so the gap at 49 splits the listing into 0-48 and
  // 50-79.
  EXPECT_NE(text.find("\n  0-48   0-24  0-1       16  R 1-16, N 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n 50-79  25-39  0-1       16  R 1-16, N 1\n"), std::string::npos) << text;
}

TEST_F(PrintersTest, TheMapDrawsEachTrackTheOutputsRead) {
  Report(d88test::SampleImage().RemoveTrack(49).Build());
  const std::string map = Printed([&] { quorlin::PrintMapReport(report(), false); });
  // Track 49 is C 24 H 1, and the three "05?" cells at N 1, 256 bytes each, are the 768 bytes
  // MUS05 lacks in the report above.
  EXPECT_NE(map.find("\n   48  24   0    00  00  00  01  01  01  02  02  02  03  03  03  04  04 "
                     " 04  --\n   49  24   1    05? 05? 05? 06? 06? 06? 07? 07? 07? 08? 08? 08? "
                     "09? 09? 09? ..\n"),
            std::string::npos)
      << map;
  // Without colour no escape byte may appear anywhere; with it, the cell is wrapped in bold red
  // and a reset.
  EXPECT_EQ(map.find('\x1b'), std::string::npos);
  const std::string coloured = Printed([&] { quorlin::PrintMapReport(report(), true); });
  EXPECT_NE(coloured.find("\x1b[1;31m05?\x1b[0m"), std::string::npos) << coloured;
}

}  // namespace
