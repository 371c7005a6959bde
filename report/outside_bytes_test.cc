/*
 * Checks the shown form of bytes against exact expected strings, mainly at the edges of the ranges
 * where a rule changes. A helper feeds a whole string through ShowUnit piece by piece, as a real
 * caller would, and joins the results. The table runs each input under the terminal and the JSON
 * rules, and a second test covers the ASCII rule and quoting.
 */
#include "report/outside_bytes.h"

#include <gtest/gtest.h>

#include <string>

// The programs and the plan, as the tests see them.
using namespace quorlin;  // NOLINT

namespace {

// Takes a std::string and its size, so the loop does not depend on a terminator; it relies on
// ShowUnit using at least one byte per call.
std::string ShowAll(const std::string& bytes, Shown rules, bool quoted = false) {
  std::string shown;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    char form[kLongestShownUnit];
    size_t formLength = 0;
    const size_t used = ShowUnit(p, left, rules, quoted, form, &formLength);
    // The form has no terminator, so it is appended by its length.
    shown.append(form, formLength);
    p += used;
    left -= used;
  }
  return shown;
}

TEST(OutsideBytesTest, NoControlByteIsKept) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string terminal;  // as lines and paths show it
    std::string utf8;      // as a JSON string holds it
  };
  // The two expectations differ where a stray byte from A0 up occurs: the terminal keeps it and
  // JSON escapes it. So the surrogate ED A0 80 keeps two bytes and escapes one on the terminal,
  // but has all three escaped in JSON. The literal for the C1 byte is split because "2" is a hex
  // digit and would otherwise join the escape before it.
  for (const Case& c : {
           Case{"ASCII", "a b~", "a b~", "a b~"},
           Case{"C0 and DEL", "\x1b[2J\n\x7f", "\\x1B[2J\\x0A\\x7F", "\\x1B[2J\\x0A\\x7F"},
           Case{"a C1 byte",
                "\x9b"
                "2J",
                "\\x9B2J", "\\x9B2J"},
           Case{"U+009B in UTF-8", "\xc2\x9b", "\\xC2\\x9B", "\\xC2\\x9B"},
           Case{"the last C1 control, as a byte and in UTF-8", "\x9f\xc2\x9f", "\\x9F\\xC2\\x9F",
                "\\x9F\\xC2\\x9F"},
           Case{"the first byte past them", "\xa0", "\xa0", "\\xA0"},
           Case{"U+0080 and U+00A0", "\xc2\x80\xc2\xa0", "\\xC2\\x80\xc2\xa0",
                "\\xC2\\x80\xc2\xa0"},
           Case{"katakana", "\xe3\x82\xa2", "\xe3\x82\xa2", "\xe3\x82\xa2"},
           Case{"half-width katakana, of the last lead byte of three", "\xef\xbd\xb1",
                "\xef\xbd\xb1", "\xef\xbd\xb1"},
           Case{"four bytes", "\xf0\x9f\x92\xbe", "\xf0\x9f\x92\xbe", "\xf0\x9f\x92\xbe"},
           Case{"Shift_JIS", "\x83\x74\xb1", "\\x83t\xb1", "\\x83t\\xB1"},
           Case{"cut short", "\xe3\x82", "\xe3\\x82", "\\xE3\\x82"},
           Case{"overlong", "\xc0\x9b", "\xc0\\x9B", "\\xC0\\x9B"},
           Case{"overlong, of three bytes", "\xe0\x80\x80", "\xe0\\x80\\x80", "\\xE0\\x80\\x80"},
           Case{"overlong, of four bytes", "\xf0\x80\x80\x80", "\xf0\\x80\\x80\\x80",
                "\\xF0\\x80\\x80\\x80"},
           Case{"U+07FF, the last of two bytes", "\xdf\xbf", "\xdf\xbf", "\xdf\xbf"},
           Case{"U+0800, the first of three bytes", "\xe0\xa0\x80", "\xe0\xa0\x80", "\xe0\xa0\x80"},
           Case{"U+10FFFF, the last", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
           Case{"a surrogate", "\xed\xa0\x80", "\xed\xa0\\x80", "\\xED\\xA0\\x80"},
           Case{"past U+10FFFF", "\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShowAll(c.bytes, Shown::kTerminal), c.terminal);
    EXPECT_EQ(ShowAll(c.bytes, Shown::kUtf8), c.utf8);
  }
}

TEST(OutsideBytesTest, AsciiAndQuotedForms) {
  // The letters Q and [ follow high bytes and are still shown plainly, since the ASCII rule judges
  // each byte alone; the quote and the backslash each gain a backslash.
  EXPECT_EQ(ShowAll("GAME\x83Q\x81[\"\\", Shown::kAscii, true), "GAME\\x83Q\\x81[\\\"\\\\");
  // Without quoting, both characters pass unchanged.
  EXPECT_EQ(ShowAll("a\"b\\", Shown::kTerminal, false), "a\"b\\");
}

}  // namespace
