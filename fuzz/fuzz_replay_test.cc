// The fuzzers' checks on their seeds and on every input kept from a crash.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_checks.h"
#include "testing/temp_dir.h"

namespace {

using d88test::Bytes;

// The bytes of a regression file: hexadecimal pairs, `#` lines left out.
Bytes ReadHex(const std::string& path) {
  std::ifstream in(path);
  Bytes bytes;
  std::string line;
  while (std::getline(in, line)) {
    // Only a `#` in the first column marks a comment; one further along would reach std::stoi,
    // which throws on it.
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      // Spaces between pairs are optional: `0aff` gives 0x0a, then 0xff. The bound i + 1 < size
      // leaves out an odd last digit, so `0af` gives 0x0a alone.
      for (size_t i = 0; i + 1 < word.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(word.substr(i, 2), nullptr, 16)));
      }
    }
  }
  return bytes;
}

// Seeds come first, then the regression files in whatever order readdir yields. If the directory
// can't be opened, the seeds are returned alone.
std::vector<std::pair<std::string, Bytes>> AllInputs() {
  auto inputs = fuzzcheck::SeedInputs();
  const std::string dir = QUORLIN_REGRESSIONS_DIR;
  if (DIR* stream = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(stream)) {
      const std::string name = entry->d_name;
      // The length test comes first so that size() - 4 can't wrap around on short entries such as
      // `.` and `..`.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".hex") == 0) {
        inputs.emplace_back(name, ReadHex(dir + "/" + name));
      }
    }
    closedir(stream);
  }
  return inputs;
}

TEST(FuzzReplayTest, EveryCheckHoldsOnEveryKeptInput) {
  d88test::TempDir input(d88test::TempDir::Where::kMemory);
  d88test::TempDir work(d88test::TempDir::Where::kMemory);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // CheckPlan runs quorlin in the current directory, so its outputs land here, apart from the
  // input and the copies CheckMerge writes beside it.
  ASSERT_EQ(chdir(work.path().c_str()), 0);
  for (const auto& [name, bytes] : AllInputs()) {
    const std::string path = input.File("input.d88");
    ASSERT_TRUE(d88test::WriteFile(path, bytes));
    EXPECT_EQ(fuzzcheck::ExerciseReader(path), "") << name;
    EXPECT_EQ(fuzzcheck::CompareWithPlainWalker(path), "") << name;
    for (const uint32_t seed : {0u, 1u, 5u}) {
      EXPECT_EQ(fuzzcheck::CheckMerge(path, seed), "") << name << " seed " << seed;
    }
    // -1 passes no `--image`; 1 and 2 are tried however many images the input holds.
    for (const int32_t image : {-1, 1, 2}) {
      EXPECT_EQ(fuzzcheck::CheckPlan(path, image), "") << name << " image " << image;
      EXPECT_EQ(fuzzcheck::CheckInfo(path, image), "") << name << " image " << image;
    }
  }
  ASSERT_EQ(chdir(previous), 0);
}

TEST(FuzzReplayTest, TheMergeFollowsItsRuleOnTheSample) {
  // Whole sectors, so that every label comes up among the copies.
  d88test::TempDir input(d88test::TempDir::Where::kMemory);
  const std::string path = input.File("sample.d88");
  ASSERT_TRUE(d88test::WriteFile(path, d88test::SampleImage().Build()));
  for (const uint32_t seed : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(fuzzcheck::CheckMerge(path, seed), "") << "seed " << seed;
  }
}

}  // namespace
