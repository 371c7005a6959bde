// What a measured part of the report counts: every byte it would print.
#include "report/report_out.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportOutTest, AMeasuredPartCountsEveryBytePrinted) {
  const quorlin::MeasuredPart part;
  quorlin::ReportPrintf("R");        // one byte alone
  quorlin::ReportPrintf(" %d", 42);  // three
  quorlin::ReportPrintf("%s", "");   // none
  quorlin::ReportPutChar('\n');      // one
  quorlin::ReportText("R 1-16", 6);  // six
  EXPECT_EQ(part.Bytes(), 11);
}

}  // namespace
