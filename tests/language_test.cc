// The language the programs speak: Japanese where the user asks for it as
// gettext decides, in the locale's character set, the JSON in English.
#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "testing/d88_builder.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

using d88test::Bytes;
using d88test::ImageBuilder;

namespace {

[[maybe_unused]] const bool kTargetSet =
    d88test::SetTarget({QUORLIN_LAUNCHER, QUORLIN_TARGET_WINDOWS != 0});

// Where the Japanese locales are made once for every test, or "" with why
// they cannot be.
struct Locales {
  std::string path;
  std::string why;
};

// How a locale's name spells the character set localedef calls `charset`.
std::string LocaleCharset(const std::string& charset) {
  return charset == "SHIFT_JIS" ? "SJIS" : charset;
}

const Locales& JapaneseLocales() {
  static const Locales made = [] {
    Locales locales;
    const std::string dir = std::string(QUORLIN_BUILD_DIR) + "/test-locales";
    mkdir(dir.c_str(), 0755);
    // Shift_JIS is no ASCII superset to localedef, which says so and makes
    // the locale all the same.
    // And one of a set that shows no Japanese, for the rule that keeps it
    // from such a terminal.
    struct Made {
      const char* input;
      const char* charset;
    };
    for (const Made& locale : {Made{"ja_JP", "UTF-8"}, Made{"ja_JP", "EUC-JP"},
                               Made{"ja_JP", "SHIFT_JIS"}, Made{"en_US", "ISO-8859-1"}}) {
      const char* charset = locale.charset;
      const std::string name = dir + "/" + locale.input + "." + LocaleCharset(charset);
      struct stat status;
      if (stat(name.c_str(), &status) == 0) continue;
      // Made aside and moved into place whole: the tests run in parallel,
      // and one that comes second finds it made or loses the rename.
      const std::string aside = name + ".making-" + std::to_string(getpid());
      const std::string command = std::string("localedef -i ") + locale.input + " -f " + charset +
                                  " '" + aside + "' >/dev/null 2>&1";
      // localedef may warn and still make the locale.
      const int made = std::system(command.c_str());
      if (made != -1 && stat(aside.c_str(), &status) == 0) {
        if (rename(aside.c_str(), name.c_str()) != 0) {
          std::system(("rm -rf '" + aside + "'").c_str());
        }
      }
      if (stat(name.c_str(), &status) != 0) {
        locales.why = std::string("localedef cannot make ") + locale.input + "." + charset;
        return locales;
      }
    }
    locales.path = dir;
    return locales;
  }();
  return made;
}

#define NEEDS_JAPANESE_LOCALES()                                  \
  QUORLIN_SKIP_ON_WINDOWS("the locales are the build machine's"); \
  if (JapaneseLocales().path.empty()) GTEST_SKIP() << JapaneseLocales().why;

// `utf8` as bytes of `charset`.
std::string Converted(const std::string& utf8, const char* charset) {
  const iconv_t converter = iconv_open(charset, "UTF-8");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = &out[0];
  size_t outLeft = out.size();
  iconv(converter, &in, &inLeft, &to, &outLeft);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

class LanguageTest : public ::testing::Test {
 protected:
  // quorlin or d88info run in a folder of its own under the environment
  // `variables` (LOCPATH pointing at the locales made here).
  d88test::ProgramResult Run(const char* program, const std::vector<std::string>& args,
                             std::vector<std::string> variables) {
    variables.push_back("LOCPATH=" + JapaneseLocales().path);
    d88test::RunOptions options;
    options.environment = variables;
    const d88test::TempDir work;
    return d88test::RunProgram(program, args, work.path(), options);
  }

  std::string Image(const std::string& name, const Bytes& bytes) {
    const std::string path = input_.File(name);
    EXPECT_TRUE(d88test::WriteFile(path, bytes));
    return path;
  }

  d88test::TempDir input_;
};

Bytes FillerDisk() {
  ImageBuilder image = d88test::SampleImage();
  for (int track = 0; track < 80; ++track) image.Track(track, d88test::FillerTrack(track, 0xE5));
  return image.Build();
}

// Whether the C library's own messages come in Japanese here.
bool SystemSpeaksJapanese() {
  return std::ifstream("/usr/share/locale/ja/LC_MESSAGES/libc.mo").good();
}

TEST_F(LanguageTest, JapaneseUnderAJapaneseLocale) {
  NEEDS_JAPANESE_LOCALES();
  const std::string filler = Image("filler.d88", FillerDisk());
  const std::string damaged = Image("damaged.d88", d88test::SampleImage().RemoveTrack(49).Build());
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string expected;  // in standard error, or standard output for --help
  };
  const std::vector<Case> cases = {
      {"a missing file",
       QUORLIN_BINARY,
       {"/nonexistent.d88"},
       1,
       "ファイルをオープンできません.\nquorlin: /nonexistent.d88 を開けません: "},
      {"a disk of filler",
       QUORLIN_BINARY,
       {filler},
       1,
       "quorlin: " + filler +
           ": イメージのどの出力もデータを持たず、フィラーのバイトだけです。何も書いていません "
           "(--force で書き出せます)\n"},
      {"a damaged image",
       QUORLIN_BINARY,
       {damaged},
       2,
       "quorlin: MUS05: イメージで見つかったのは 768 バイト中 0 バイトだけです。残りは 0 "
       "で埋めました\n"},
      {"--help", QUORLIN_BINARY, {"--help"}, 0, "使い方: quorlin [オプション] IMAGE.d88\n"},
      {"an option error",
       QUORLIN_BINARY,
       {"--bogus"},
       1,
       "quorlin: 不明なオプションです: --bogus\n使い方: quorlin [d88ファイル]\n"
       "詳しくは 'quorlin --help' を実行してください。\n"},
      {"d88info on a missing file",
       D88INFO_BINARY,
       {"/nonexistent.d88"},
       1,
       "d88info: /nonexistent.d88 を D88 ファイルとして開けません: "},
      {"d88info on a disk of filler",
       D88INFO_BINARY,
       {filler},
       1,
       "quorlin は何も書きません: イメージのどの出力もデータを持たず、フィラーのバイトだけです\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Locale {
      const char* name;
      const char* charset;
    };
    for (const Locale& locale : {Locale{"ja_JP.UTF-8", "UTF-8"}, Locale{"ja_JP.EUC-JP", "EUC-JP"},
                                 Locale{"ja_JP.SJIS", "CP932"}}) {
      SCOPED_TRACE(locale.name);
      const auto result =
          Run(c.program, c.args, {std::string("LC_ALL=") + locale.name, "LANGUAGE="});
      EXPECT_EQ(result.status, c.status);
      const std::string expected = Converted(c.expected, locale.charset);
      const std::string& said = result.err + result.out;
      EXPECT_NE(said.find(expected), std::string::npos) << said;
      // The system's reason in the language too, where the C library has it.
      if (c.args[0] == "/nonexistent.d88" && SystemSpeaksJapanese()) {
        EXPECT_EQ(said.find("No such file"), std::string::npos) << said;
      }
    }
  }
}

bool DecodesWithoutControls(const std::string& bytes, const char* charset);

TEST_F(LanguageTest, EveryLineIsWholeInJapanese) {
  NEEDS_JAPANESE_LOCALES();
  // Another disk, whose line is among the longest, and a merge whose every
  // dump flags the same sectors, whose notes are.
  ImageBuilder other = d88test::SampleImage();
  for (int track = 1; track < 80; ++track) other.Track(track, d88test::FillerTrack(track, 0xE5));
  const std::string another = Image("other.d88", other.Build());
  auto flagged = d88test::StandardTrack(49);
  for (auto& record : flagged) record.status = 0xB0;
  std::vector<std::string> merge = {"--merge"};
  for (const char* name : {"read1.d88", "read2.d88", "read3.d88"}) {
    merge.push_back(Image(name, d88test::SampleImage().Track(49, flagged).Build()));
  }
  struct Locale {
    const char* name;
    const char* charset;
  };
  for (const Locale& locale : {Locale{"ja_JP.UTF-8", "UTF-8"}, Locale{"ja_JP.EUC-JP", "EUC-JP-MS"},
                               Locale{"ja_JP.SJIS", "CP932"}}) {
    SCOPED_TRACE(locale.name);
    const std::vector<std::string> environment = {std::string("LC_ALL=") + locale.name,
                                                  "LANGUAGE="};
    const auto refused = Run(QUORLIN_BINARY, {another}, environment);
    EXPECT_EQ(refused.status, 1);
    // Its first line whole, to its end; then where to look.
    const std::string ending = Converted("(--force で書き出せます)\nquorlin: ", locale.charset);
    EXPECT_NE(refused.err.find(ending), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(Converted(
                  ": イメージの中身は d88info " + another + " で確認できます\n", locale.charset)),
              std::string::npos)
        << refused.err;
    const auto merged = Run(QUORLIN_BINARY, merge, environment);
    // Each line decodes whole: none is cut inside a character.
    for (const std::string* said : {&refused.err, &merged.err, &merged.out}) {
      EXPECT_TRUE(DecodesWithoutControls(*said, locale.charset)) << *said;
    }
    EXPECT_NE(merged.err.find(Converted("かもしれません\n", locale.charset)), std::string::npos)
        << merged.err;
    // A path far longer than a line's first room, of characters beyond
    // ASCII: its line whole and every character whole.
    std::string longName = "/";
    for (int i = 0; i < 700; ++i) longName += "ア";
    const auto missing = Run(QUORLIN_BINARY, {longName + ".d88"}, environment);
    EXPECT_TRUE(DecodesWithoutControls(missing.err, locale.charset)) << missing.err.size();
    EXPECT_NE(missing.err.find(Converted(longName + ".d88 を開けません", locale.charset)),
              std::string::npos);
  }
}

TEST_F(LanguageTest, TheFixedJapaneseLineIsInTheLocalesCharacterSet) {
  NEEDS_JAPANESE_LOCALES();
  const std::string utf8 = "ファイルをオープンできません.\n";
  const std::string shiftJis = Converted(utf8, "CP932");
  struct Case {
    const char* locale;
    std::string line;
  };
  for (const Case& c : {Case{"C", shiftJis}, Case{"POSIX", shiftJis}, Case{"ja_JP.SJIS", shiftJis},
                        Case{"ja_JP.EUC-JP", Converted(utf8, "EUC-JP")}, Case{"ja_JP.UTF-8", utf8},
                        Case{"C.UTF-8", utf8}}) {
    SCOPED_TRACE(c.locale);
    const auto result =
        Run(QUORLIN_BINARY, {"/nonexistent.d88"}, {std::string("LC_ALL=") + c.locale});
    EXPECT_EQ(result.err.substr(0, c.line.size()), c.line);
  }
}

TEST_F(LanguageTest, ACharacterTheLocalesSetLacksIsShownAsItsBytes) {
  NEEDS_JAPANESE_LOCALES();
  // U+10FFFF, the last character there is, U+1F4BE and U+0800: none is in
  // EUC-JP; U+30A2 is.
  const std::string name =
      "/nonexistent-\xF4\x8F\xBF\xBF-\xF0\x9F\x92\xBE-\xE0\xA0\x80-\xE3\x82\xA2.d88";
  const auto result = Run(QUORLIN_BINARY, {name}, {"LC_ALL=ja_JP.EUC-JP", "LANGUAGE="});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(
      result.err.find("/nonexistent-\\xF4\\x8F\\xBF\\xBF-\\xF0\\x9F\\x92\\xBE-\\xE0\\xA0\\x80-" +
                      Converted("\xE3\x82\xA2", "EUC-JP") + ".d88"),
      std::string::npos)
      << result.err;
}

TEST_F(LanguageTest, TheLanguageIsChosenAsGettextChoosesIt) {
  NEEDS_JAPANESE_LOCALES();
  const std::string english = "quorlin: cannot open /nonexistent.d88: ";
  const std::string japanese = "quorlin: /nonexistent.d88 を開けません: ";
  struct Case {
    std::vector<std::string> environment;
    bool inJapanese;
  };
  for (const Case& c : {
           Case{{"LC_ALL=C", "LANGUAGE="}, false},
           Case{{"LC_ALL=", "LANG=C", "LANGUAGE=ja"}, false},
           Case{{"LC_ALL=C.UTF-8", "LANGUAGE=ja"}, true},
           Case{{"LC_ALL=C.UTF-8", "LANGUAGE=fr:ja"}, true},
           Case{{"LC_ALL=ja_JP.UTF-8", "LANGUAGE=en:ja"}, false},
           Case{{"LC_ALL=", "LC_CTYPE=C.UTF-8", "LC_MESSAGES=ja_JP.UTF-8", "LANG=C", "LANGUAGE="},
                true},
           // Characters of a set that cannot show it: English.
           Case{{"LC_ALL=", "LC_MESSAGES=ja_JP.UTF-8", "LANG=C", "LANGUAGE="}, false},
           Case{{"LC_ALL=en_US.ISO-8859-1", "LANGUAGE=ja"}, false},
           Case{{"LC_ALL=ja_JP.NOT-INSTALLED", "LANGUAGE=ja"}, false},
       }) {
    std::string shown;
    for (const std::string& variable : c.environment) shown += variable + " ";
    SCOPED_TRACE(shown);
    const auto result = Run(QUORLIN_BINARY, {"/nonexistent.d88"}, c.environment);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.inJapanese ? japanese : english), std::string::npos) << result.err;
  }
}

// `bytes` of `charset` decoded to UTF-8, strictly: "" where some do not.
std::string Decoded(const std::string& bytes, const char* charset) {
  const iconv_t converter = iconv_open("UTF-8", charset);
  std::string utf8(bytes.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* to = &utf8[0];
  size_t outLeft = utf8.size();
  const bool whole = iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (!whole || inLeft != 0) return "";
  utf8.resize(utf8.size() - outLeft);
  return utf8;
}

// Whether `bytes`, read as text of `charset`, decode whole and hold no C1
// control (U+0080 to U+009F).
bool DecodesWithoutControls(const std::string& bytes, const char* charset) {
  const std::string utf8 = Decoded(bytes, charset);
  if (utf8.empty() && !bytes.empty()) return false;
  for (size_t i = 0; i + 1 < utf8.size(); ++i) {
    if (static_cast<unsigned char>(utf8[i]) == 0xC2 &&
        static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      return false;
    }
  }
  return true;
}

TEST_F(LanguageTest, NoByteATerminalCannotShowComesFromTheTexts) {
  NEEDS_JAPANESE_LOCALES();
  // Under each kind of locale, with LANGUAGE unset and ja, on a terminal
  // and to a pipe: Japanese only where the characters' set shows it, and
  // there no C1 control as a character; elsewhere no byte beyond ASCII but
  // the seed's fixed line, which keeps its Shift_JIS.
  const std::string filler = Image("filler.d88", FillerDisk());
  const std::string seedLine = "ファイルをオープンできません.\n";
  struct Locale {
    const char* name;
    const char* charset;  // of the Japanese shown, or null where none is
    bool japanese;        // the locale's own language
  };
  struct Command {
    const char* program;
    std::vector<std::string> args;
  };
  const std::vector<Command> commands = {
      {QUORLIN_BINARY, {"/nonexistent.d88"}},
      {QUORLIN_BINARY, {filler}},
      {D88INFO_BINARY, {"--help"}},
      {D88INFO_BINARY, {"--scan", filler, "/nonexistent.d88"}},
  };
  for (const Locale& locale :
       {Locale{"C", nullptr, false}, Locale{"POSIX", nullptr, false},
        Locale{"en_US.ISO-8859-1", nullptr, false}, Locale{"ja_JP.NOT-INSTALLED", nullptr, true},
        Locale{"C.UTF-8", "UTF-8", false}, Locale{"ja_JP.UTF-8", "UTF-8", true},
        Locale{"ja_JP.EUC-JP", "EUC-JP", true}, Locale{"ja_JP.SJIS", "CP932", true}}) {
    for (const char* language : {"", "ja"}) {
      for (const bool terminal : {false, true}) {
        for (const Command& command : commands) {
          SCOPED_TRACE(std::string(locale.name) + " LANGUAGE=" + language +
                       (terminal ? " on a terminal " : " to a pipe ") + command.program + " " +
                       command.args[0]);
          std::vector<std::string> environment = {std::string("LC_ALL=") + locale.name,
                                                  std::string("LANGUAGE=") + language,
                                                  "LOCPATH=" + JapaneseLocales().path};
          std::string shown;
          if (terminal) {
            bool available = true;
            shown = d88test::RunOnTerminal(command.program, command.args, input_.path(),
                                           environment, &available);
            if (!available) GTEST_SKIP() << "no script(1) to give the programs a terminal";
          } else {
            d88test::RunOptions options;
            options.environment = environment;
            options.mergeStreams = true;
            shown = d88test::RunProgram(command.program, command.args, input_.path(), options).out;
          }
          const bool japanese =
              locale.charset != nullptr && (locale.japanese || language[0] != '\0');
          // A word every command's Japanese has, and none of its English.
          const std::string mark = locale.charset != nullptr ? Converted("ん", locale.charset) : "";
          // The seed's line: in the locale's Japanese set, else in Shift_JIS.
          const std::string seedShown =
              Converted(seedLine, locale.charset != nullptr ? locale.charset : "CP932");
          std::string rest = shown;
          const size_t seed = rest.find(seedShown);
          if (seed != std::string::npos) rest.erase(seed, seedShown.size());
          if (locale.charset == nullptr) {
            for (const char byte : rest) {
              ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << shown;
            }
          } else {
            EXPECT_TRUE(DecodesWithoutControls(rest, locale.charset)) << shown;
            EXPECT_EQ(rest.find(mark) != std::string::npos, japanese) << shown;
          }
        }
      }
    }
  }
}

// Every character of code page 932 beyond ASCII, in UTF-8, one after
// another.
std::string EveryCp932Character() {
  std::string all;
  for (int byte = 0xA1; byte <= 0xDF; ++byte)
    all += Decoded(std::string(1, static_cast<char>(byte)), "CP932");
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      all += Decoded(std::string{static_cast<char>(lead), static_cast<char>(trail)}, "CP932");
    }
  }
  return all;
}

// What WriteText writes of `utf8` in a process of its own under `locale`.
std::string WrittenUnder(const std::string& utf8, const std::string& locale,
                         const std::string& file) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("LC_ALL", locale.c_str(), 1);
    setenv("LOCPATH", JapaneseLocales().path.c_str(), 1);
    if (std::freopen(file.c_str(), "wb", stdout) == nullptr) _exit(1);
    quorlin::platform::WriteText(stdout, utf8.data(), utf8.size());
    _exit(std::fflush(stdout) == 0 ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  if (status != 0) return "";
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(LanguageTest, EveryCharacterOfCodePage932GoesOutAsACharacter) {
  NEEDS_JAPANESE_LOCALES();
  // Out in the vendors' sets, so that what a disk name of code page 932
  // decodes to comes back as characters (a duplicate of NEC's or IBM's
  // may come back as the other code of the same character).
  const std::string all = EveryCp932Character();
  ASSERT_GT(all.size(), 7000u * 3);
  struct Case {
    const char* locale;
    const char* set;
  };
  for (const Case& c : {Case{"ja_JP.SJIS", "CP932"}, Case{"ja_JP.EUC-JP", "EUC-JP-MS"}}) {
    SCOPED_TRACE(c.locale);
    const std::string written = WrittenUnder(all, c.locale, input_.File("written"));
    EXPECT_EQ(written.find("\\x"), std::string::npos);
    EXPECT_TRUE(Decoded(written, c.set) == all);
  }
  // The disk name of the report: ゲ～－ケ① as it came.
  const std::string image = Image(
      "named.d88", d88test::SampleImage().Name("\x83\x51\x81\x60\x81\x7C\x83\x50\x87\x40").Build());
  const std::string name = "ゲ～－ケ①";
  for (const Case& c : {Case{"ja_JP.SJIS", "CP932"}, Case{"ja_JP.EUC-JP", "EUC-JP-MS"}}) {
    SCOPED_TRACE(c.locale);
    const auto report = Run(D88INFO_BINARY, {image}, {std::string("LC_ALL=") + c.locale});
    EXPECT_NE(report.out.find("\"" + Converted(name, c.set) + "\""), std::string::npos)
        << report.out;
  }
}

TEST_F(LanguageTest, TheJsonStaysEnglish) {
  NEEDS_JAPANESE_LOCALES();
  const std::string filler = Image("filler.d88", FillerDisk());
  for (const char* locale : {"ja_JP.UTF-8", "ja_JP.EUC-JP", "ja_JP.SJIS"}) {
    SCOPED_TRACE(locale);
    const auto json = Run(D88INFO_BINARY, {"--json", filler}, {std::string("LC_ALL=") + locale});
    EXPECT_NE(json.out.find("\"no output holds data in the image, only filler bytes\""),
              std::string::npos)
        << json.out;
    const auto scan =
        Run(D88INFO_BINARY, {"--scan", "--json", filler}, {std::string("LC_ALL=") + locale});
    EXPECT_NE(scan.out.find("only filler bytes"), std::string::npos) << scan.out;
  }
}

}  // namespace
