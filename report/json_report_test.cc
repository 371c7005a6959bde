// What the JSON document says in words: texts in the language in use kept
// ASCII, and the file's notes in their words.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "report/catalogue.h"
#include "report/printers.h"
#include "testing/built_report.h"
#include "testing/d88_builder.h"

namespace {

// The JSON document of the report on image 0 of `bytes`, its texts in
// `language`.
std::string Document(const d88test::Bytes& bytes, quorlin::Language language) {
  const d88test::BuiltReport built(bytes);
  if (!built.ok()) return "";
  std::FILE* out = std::tmpfile();
  if (out == nullptr) return "";
  quorlin::UseLanguage(language);
  quorlin::PrintJsonReport(built.report(), out, language != quorlin::Language::kEnglish);
  quorlin::UseLanguage(quorlin::Language::kEnglish);
  std::string document;
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) document.push_back(static_cast<char>(c));
  std::fclose(out);
  return document;
}

// `text` (UTF-8) as a JSON string that stays ASCII: \uXXXX, lower-case
// hex, each character beyond it, a pair of them beyond U+FFFF.
std::string AsciiJson(const std::string& text) {
  std::string json = "\"";
  char escape[16];
  auto put = [&](unsigned unit) {
    std::snprintf(escape, sizeof escape, "\\u%04x", unit);
    json += escape;
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) point = point << 6 | (text[i + k] & 0x3F);
    if (point < 0x80) {
      json.push_back(static_cast<char>(point));
    } else if (point < 0x10000) {
      put(point);
    } else {
      put(0xD800 + ((point - 0x10000) >> 10));
      put(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
    i += length;
  }
  return json + "\"";
}

TEST(JsonReportTest, TextsInTheLanguageInUseStayAscii) {
  const std::string document =
      Document(d88test::SampleImage().Build(), quorlin::Language::kJapanese);
  ASSERT_FALSE(document.empty());
  for (char c : document) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << document;
  const std::string legend =
      AsciiJson(quorlin::WordsIn(quorlin::Language::kJapanese, quorlin::TextId::kLegendGood));
  EXPECT_NE(document.find("\"text\":" + legend), std::string::npos) << legend;
  // And English where no language is asked for.
  const std::string english = Document(d88test::SampleImage().Build(), quorlin::Language::kEnglish);
  EXPECT_NE(english.find("\"text\":\"DE DEMO, VO VOICE, 00-21 MUS00-MUS21: the output a sector "
                         "feeds\""),
            std::string::npos);
}

TEST(JsonReportTest, ATrackPastTheSizeFieldIsAFileNoteInItsWords) {
  // Track 0's sixteen records run to 0x2B0 + 16 * 272 = 5040, past a size
  // field of 788.
  const std::string document = Document(
      d88test::ImageBuilder().Track(0, d88test::StandardTrack(0)).ImageSize(0x2B0 + 100).Build(),
      quorlin::Language::kEnglish);
  EXPECT_NE(document.find("\"notes\":[{\"kind\":\"past-size-field\",\"text\":\"track 0 runs on to "
                          "offset 5040, past the image's size field (788)"),
            std::string::npos)
      << document.substr(0, 600);
}

}  // namespace
