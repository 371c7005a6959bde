// Which names in a folder a scan reads.
#include "info/scan.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanTest, AFolderGivesTheFilesWithTheEndingsOfDumps) {
  struct Case {
    const char* name;
    bool read;
  };
  for (const Case& c : {
           Case{"disk.d88", true},
           Case{"DISK.D88", true},
           Case{"a.d77", true},
           Case{"a.D68", true},
           Case{"a.d98", true},
           Case{"a.88D", true},
           Case{"a.d8u", true},
           Case{"a.1dd", true},
           Case{".d88", true},
           Case{"d88", false},
           Case{"a.d8", false},
           Case{"a.d88.txt", false},
           Case{"a.img", false},
           Case{"", false},
           Case{"a.dd8", false},
       }) {
    EXPECT_EQ(quorlin::ScansName(c.name), c.read) << c.name;
  }
}

}  // namespace
