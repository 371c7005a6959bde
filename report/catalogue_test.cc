// The words with their numbers put in.
#include "report/catalogue.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <iconv.h>
#endif

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "report/words_room.h"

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

// A text's argument marks: for each argument (from 0), its conversion,
// 's', 'd' or 'X', as its marks name it; 0 for one no mark takes.
std::vector<char> MarksOf(const char* text) {
  std::vector<char> marks;
  size_t next = 0;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at != '%') continue;
    if (at[1] == '%') {
      ++at;
      continue;
    }
    const char* mark = at + 1;
    size_t number = 0;
    const char* digits = mark;
    while (*digits >= '0' && *digits <= '9')
      number = number * 10 + static_cast<size_t>(*digits++ - '0');
    size_t index = next;
    if (*digits == '$' && digits > mark) {
      index = number - 1;
      mark = digits + 1;
    } else {
      ++next;
    }
    while (*mark >= '0' && *mark <= '9') ++mark;
    if (marks.size() <= index) marks.resize(index + 1, 0);
    marks[index] = *mark;
    at = mark;
  }
  return marks;
}

// What ForEachPart gives, whole.
void Append(void* context, const char* bytes, size_t length, const quorlin::TextArg* arg) {
  std::string& out = *static_cast<std::string*>(context);
  if (arg != nullptr) {
    out += arg->text;
  } else {
    out.append(bytes, length);
  }
}

// `args` as the list a text takes, the rest of its room empty.
template <typename Use>
void WithArgs(std::vector<quorlin::TextArg> args, Use use) {
  args.resize(quorlin::kMostMarks, quorlin::TextArg(""));
  use({args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[9],
       args[10], args[11]});
}

#ifndef _WIN32
// Whether `utf8` converts to `set` with no character it lacks.
bool ConvertsWhole(const std::string& utf8, const char* set) {
  const iconv_t converter = iconv_open(set, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = &out[0];
  size_t outLeft = out.size();
  const bool whole = iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  return whole && inLeft == 0;
}
#endif

TEST(CatalogueTest, EveryTextIsWholeWithItsArgumentsAtTheirLongestInEveryLanguage) {
  // A path longer than the longest a system takes whole, and numbers at
  // their extremes.
  const std::string path = std::string(4100, 'p') + "/ア.d88";
  for (const quorlin::Language language :
       {quorlin::Language::kEnglish, quorlin::Language::kJapanese}) {
    quorlin::UseLanguage(language);
    for (int32_t i = 0; i < static_cast<int32_t>(quorlin::TextId::kCount); ++i) {
      const auto id = static_cast<quorlin::TextId>(i);
      const char* text = quorlin::Words(id);
      SCOPED_TRACE(text);
      const std::vector<char> marks = MarksOf(text);
      // Every mark has its argument: the same ones as the English text's,
      // none skipped.
      EXPECT_EQ(marks, MarksOf(quorlin::WordsIn(quorlin::Language::kEnglish, id)));
      std::vector<quorlin::TextArg> args;
      size_t paths = 0;
      for (const char mark : marks) {
        ASSERT_TRUE(mark == 0 || mark == 's' || mark == 'd' || mark == 'X') << text;
        if (mark == 's') {
          args.push_back(quorlin::AsPath(path.c_str()));
        } else {
          args.push_back(mark == 'X' ? int64_t{0xFF} : int64_t{INT64_MIN});
        }
      }
      for (const char* at = text; (at = std::strstr(at, "%")) != nullptr; ++at) {
        if (at[1] == '%') {
          ++at;
          continue;
        }
        const char* end = at + 1;
        while ((*end >= '0' && *end <= '9') || *end == '$') ++end;
        if (*end == 's') ++paths;
      }
      std::string out;
      WithArgs(args, [&](quorlin::TextArgs list) { quorlin::ForEachPart(id, list, Append, &out); });
      // Each path whole, once for each of its marks; each number whole.
      size_t found = 0;
      for (size_t at = 0; (at = out.find(path, at)) != std::string::npos; at += path.size())
        ++found;
      EXPECT_EQ(found, paths);
#ifndef _WIN32
      EXPECT_TRUE(ConvertsWhole(out, "UTF-8"));
      EXPECT_TRUE(ConvertsWhole(out, "EUC-JP-MS")) << "a character EUC-JP lacks";
      EXPECT_TRUE(ConvertsWhole(out, "CP932")) << "a character Shift_JIS lacks";
#endif
      // A text of one line, its numbers at their longest and its texts the
      // longest of one line, fits the room of a fixed buffer of words.
      if (std::strchr(text, '\n') == nullptr) {
        const std::string longest(quorlin::kLongestLineText, 'w');
        std::vector<quorlin::TextArg> shortArgs;
        for (const char mark : marks) {
          shortArgs.push_back(mark == 's' ? quorlin::TextArg(longest.c_str())
                                          : quorlin::TextArg(int64_t{INT64_MIN}));
        }
        char room[quorlin::kWordsRoom];
        WithArgs(shortArgs, [&](quorlin::TextArgs list) {
          EXPECT_LT(quorlin::WordsInto(room, sizeof room, id, list), sizeof room);
        });
      }
    }
  }
  quorlin::UseLanguage(quorlin::Language::kEnglish);
}

TEST(CatalogueTest, WordsAreCutOnlyBetweenCharacters) {
  quorlin::UseLanguage(quorlin::Language::kJapanese);
  char whole[quorlin::kWordsRoom];
  const size_t length = quorlin::WordsInto(whole, sizeof whole, quorlin::TextId::kOnlyFiller);
  ASSERT_LT(length, sizeof whole);
  for (size_t size = 1; size <= length + 1; ++size) {
    char text[quorlin::kWordsRoom];
    quorlin::WordsInto(text, size, quorlin::TextId::kOnlyFiller);
    const std::string kept = text;
    EXPECT_EQ(std::string(whole).substr(0, kept.size()), kept);
    // What is kept ends at the end of a character.
    EXPECT_TRUE(kept.size() == length ||
                (static_cast<unsigned char>(whole[kept.size()]) & 0xC0) != 0x80)
        << size;
  }
  quorlin::UseLanguage(quorlin::Language::kEnglish);
}

}  // namespace
