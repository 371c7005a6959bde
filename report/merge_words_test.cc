// The words of a merge: the tracks to read again.
#include "report/merge_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MergeWordsTest, TracksToReadAgainRunTogether) {
  struct Case {
    std::vector<int> tracks;
    const char* words;
  };
  // Covers no track, a single one, a pair, and several runs mixed with single tracks. Track 163 is
  // the last index, so a run ending there checks that the search for its end stays inside the flag
  // array.
  for (const Case& c : std::vector<Case>{
           {{}, ""},
           {{14}, "read again: track 14"},
           {{48, 49}, "read again: tracks 48-49"},
           {{0, 1, 2, 5, 7, 8, 163}, "read again: tracks 0-2, 5, 7-8, 163"},
           {{162, 163}, "read again: tracks 162-163"},
       }) {
    bool reread[quorlin::D88Image::kTrackCount] = {};
    for (int track : c.tracks) reread[track] = true;
    char text[512];
    quorlin::ReadAgainText(reread, text, sizeof text);
    EXPECT_EQ(std::string(text), c.words);
  }
}

}  // namespace
