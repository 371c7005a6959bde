// The growing arrays a scan keeps its names, lines and results in.
#include "extract/growing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

TEST(GrowingTest, KeepsEveryValueInOrderAcrossItsMoves) {
  quorlin::Growing<int32_t> values;
  EXPECT_TRUE(values.Empty());
  for (int32_t i = 0; i < 1000; ++i) values.Push(i * 3);
  ASSERT_EQ(values.Size(), 1000u);
  for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(values[static_cast<size_t>(i)], i * 3) << i;
  int64_t sum = 0;
  for (int32_t value : values) sum += value;
  EXPECT_EQ(sum, 3 * 999 * 1000 / 2);
}

TEST(GrowingTest, TextIsAppendedResizedAndCleared) {
  quorlin::TextBuffer text;
  quorlin::AppendText(&text, "scanned ");
  text.Append("12 files", 8);
  text.Append("ignored", 0);
  text.Push('\n');
  EXPECT_EQ(std::string(text.Data(), text.Size()), "scanned 12 files\n");
  // Cut back and grown again: the new bytes are zero.
  text.Resize(7);
  text.Resize(9);
  EXPECT_EQ(std::string(text.Data(), text.Size()), std::string("scanned\0\0", 9));
  // Room asked for ahead keeps what it holds; a large run goes in whole.
  text.Reserve(100000);
  EXPECT_EQ(std::string(text.Data(), 7), "scanned");
  const std::string large(300000, 'x');
  text.Append(large.data(), large.size());
  ASSERT_EQ(text.Size(), 9 + large.size());
  EXPECT_EQ(std::string(text.Data() + 9, large.size()), large);
  text.Clear();
  EXPECT_TRUE(text.Empty());
  quorlin::AppendText(&text, "again");
  EXPECT_EQ(std::string(text.Data(), text.Size()), "again");
}

TEST(GrowingTest, AMoveTakesTheValuesAndLeavesNone) {
  quorlin::TextBuffer text;
  quorlin::AppendText(&text, "a path");
  quorlin::TextBuffer moved(std::move(text));
  EXPECT_EQ(std::string(moved.Data(), moved.Size()), "a path");
  EXPECT_TRUE(text.Empty());  // NOLINT: a moved-from array is empty, and usable
  quorlin::AppendText(&text, "new");
  EXPECT_EQ(std::string(text.Data(), text.Size()), "new");
}

}  // namespace
