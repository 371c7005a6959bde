// The words with their numbers put in.
#include "report/catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(CatalogueTest, NumbersArePutInWithTheirSign) {
  char text[192];
  struct Case {
    int64_t end, size;
    const char* words;
  };
  for (const Case& c : {
           Case{5040, 788, "track 0 runs on to offset 5040, past the image's size field (788)"},
           Case{0, -5, "track 0 runs on to offset 0, past the image's size field (-5)"},
           Case{INT64_MIN, INT64_MAX,
                "track 0 runs on to offset -9223372036854775808, past the image's size field "
                "(9223372036854775807)"},
       }) {
    quorlin::WordsInto(text, sizeof text, quorlin::TextId::kTrackPastSizeField,
                       {int32_t{0}, c.end, c.size});
    EXPECT_EQ(std::string(text), c.words);
  }
}

TEST(CatalogueTest, WordsAreCutToTheRoomGiven) {
  const std::string whole = "track 0 runs on to offset 5040, past the image's size field (788)";
  for (size_t size : {size_t{1}, size_t{2}, size_t{10}, whole.size(), whole.size() + 1}) {
    SCOPED_TRACE(size);
    char text[192];
    std::memset(text, 'x', sizeof text);
    quorlin::WordsInto(text, size, quorlin::TextId::kTrackPastSizeField,
                       {int32_t{0}, int64_t{5040}, int64_t{788}});
    EXPECT_EQ(std::string(text), whole.substr(0, size - 1));
    EXPECT_EQ(text[size], 'x') << "written past the room";
  }
}

}  // namespace
