// Character sets on every system: the disk names' decoder and the choice of
// how text reaches a console, run natively and, for Windows, under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

using quorlin::platform::CodesetIsJapaneseMultibyte;
using quorlin::platform::DecodeCp932;
using quorlin::platform::JapaneseByGettextRules;
using quorlin::platform::kDecodedNameSize;
using quorlin::platform::TextGoesAsUtf16;

TEST(PlatformCodesetTest, DiskNamesDecodeAsCodePage932) {
  struct Case {
    std::string bytes;
    const char* utf8;  // nullptr: it does not decode
  };
  for (const Case& c : std::vector<Case>{
           {"\x83Q\x81[\x83\x80", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},  // a katakana word
           {"A\x5C"
            "B\x7E",
            "A\\B~"},                                 // a backslash and a tilde
           {"\x87\x40", "\xE2\x91\xA0"},              // a circled 1, of code page 932's own rows
           {"\xB1\xB2", "\xEF\xBD\xB1\xEF\xBD\xB2"},  // half-width katakana
           {"", ""},
           {"AB\x83", nullptr},    // a lead byte and no trail byte
           {"\x81\x20", nullptr},  // a lead byte and a byte that cannot follow it
       }) {
    SCOPED_TRACE(c.bytes);
    char utf8[kDecodedNameSize] = "unchanged";
    EXPECT_EQ(DecodeCp932(c.bytes.data(), c.bytes.size(), utf8, sizeof utf8), c.utf8 != nullptr);
    EXPECT_STREQ(utf8, c.utf8 != nullptr ? c.utf8 : "");
  }
}

TEST(PlatformCodesetTest, ADecodedNameThatDoesNotFitIsNoName) {
  const std::string name = "\x83Q\x83Q";  // 6 bytes of UTF-8
  char utf8[6];
  EXPECT_FALSE(DecodeCp932(name.data(), name.size(), utf8, sizeof utf8));
  EXPECT_STREQ(utf8, "");
  char room[7];
  EXPECT_TRUE(DecodeCp932(name.data(), name.size(), room, sizeof room));
}

TEST(PlatformCodesetTest, OnlyTextBeyondAsciiGoesToAConsoleAsUtf16) {
  struct Case {
    bool console;
    const char* text;
    bool utf16;
  };
  for (const Case& c : std::vector<Case>{
           {true, "quorlin: MUS00: written\n", false},
           {true, "\xE3\x82\xB2", true},
           {true, "path/\xC3\xA9.d88", true},
           {true, "A\x80", true},  // the first byte beyond ASCII
           {true, "", false},
           {false, "\xE3\x82\xB2", false},  // a file or pipe takes the bytes
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextGoesAsUtf16(c.console, c.text, std::strlen(c.text)), c.utf16);
  }
}

TEST(PlatformCodesetTest, JapaneseIsChosenAsGettextChoosesTheLanguage) {
  struct Case {
    const char* language;  // LANGUAGE, or null when unset
    const char* locale;    // the locale of messages
    bool japanese;
  };
  for (const Case& c : std::vector<Case>{
           {nullptr, "ja_JP.UTF-8", true},
           {nullptr, "ja_JP.eucJP", true},
           {nullptr, "ja", true},
           {nullptr, "jam_XX.UTF-8", false},
           {nullptr, "en_US.UTF-8", false},
           {nullptr, "C.UTF-8", false},
           {"ja", "C", false},  // C and POSIX ignore LANGUAGE
           {"ja", "POSIX", false},
           {"ja", "", false},
           {"ja", "C.UTF-8", true},
           {"fr:ja", "C.UTF-8", true},      // the first with texts wins
           {"fr:de", "ja_JP.UTF-8", true},  // none has texts: the locale's
           {"en:ja", "ja_JP.UTF-8", false},
           {"en_GB:ja", "ja_JP.UTF-8", false},
           {"", "ja_JP.UTF-8", true},
           {"ja_JP.UTF-8:en", "de_DE.UTF-8", true},
           {"::ja", "de_DE.UTF-8", true},
       }) {
    SCOPED_TRACE(std::string(c.language ? c.language : "(unset)") + " / " + c.locale);
    EXPECT_EQ(JapaneseByGettextRules(c.language, c.locale), c.japanese);
  }
}

TEST(PlatformCodesetTest, JapaneseMultibyteSetsAreKnownByEveryName) {
  for (const char* name : {"EUC-JP", "eucJP", "SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J"}) {
    EXPECT_TRUE(CodesetIsJapaneseMultibyte(name)) << name;
  }
  for (const char* name : {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", "EUC-KR", ""}) {
    EXPECT_FALSE(CodesetIsJapaneseMultibyte(name)) << name;
  }
  EXPECT_FALSE(CodesetIsJapaneseMultibyte(nullptr));
}

#ifdef _WIN32
TEST(PlatformCodesetTest, ConsoleTextIsConvertedToUtf16) {
  wchar_t wide[8];
  ASSERT_EQ(quorlin::platform::Utf8ToUtf16("\xE3\x82\xB2"
                                           "A",
                                           4, wide, 8),
            2);
  EXPECT_EQ(wide[0], static_cast<wchar_t>(0x30B2));
  EXPECT_EQ(wide[1], L'A');
  // A character past U+FFFF takes a surrogate pair.
  ASSERT_EQ(quorlin::platform::Utf8ToUtf16("\xF0\x9F\x92\xBE", 4, wide, 8), 2);
  EXPECT_EQ(wide[0], static_cast<wchar_t>(0xD83D));
  EXPECT_EQ(wide[1], static_cast<wchar_t>(0xDCBE));
  // No UTF-8, no room, nothing: nothing converted, so the bytes go as they are.
  EXPECT_EQ(quorlin::platform::Utf8ToUtf16("\x83Q", 2, wide, 8), 0);
  EXPECT_EQ(quorlin::platform::Utf8ToUtf16("\xE3\x82\xB2\xE3\x82\xB2", 6, wide, 1), 0);
  EXPECT_EQ(quorlin::platform::Utf8ToUtf16("", 0, wide, 8), 0);
}
#endif

}  // namespace
