// Every text the programs show a person, by identifier, in the language the
// user asked for. The texts themselves are in texts.def (English) and
// po/ja.po (Japanese, built into the programs).
#ifndef QUORLIN_REPORT_CATALOGUE_H_
#define QUORLIN_REPORT_CATALOGUE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace quorlin {

enum class TextId : int32_t {
#define TEXT(id, english) id,
#include "report/texts.def"
#undef TEXT
  kCount
};

enum class Language : uint8_t { kEnglish, kJapanese };

/// Chooses the language of every later text; English until called.
void UseLanguage(Language language);
Language LanguageInUse();

/// While one made `active` lives, texts asked for on this thread are
/// English whatever the language: for what scripts read (JSON).
class EnglishOnly {
 public:
  explicit EnglishOnly(bool active = true);
  ~EnglishOnly();
  EnglishOnly(const EnglishOnly&) = delete;
  EnglishOnly& operator=(const EnglishOnly&) = delete;

 private:
  bool active_;
};

/// The text of `id` in the language in use, with its argument marks
/// (%s, %d, %N$s, %N$d, %%) as they are.
const char* Words(TextId id);

/// The text in `language`.
const char* WordsIn(Language language, TextId id);

/// One argument put into a text: a text as it is, a path or other name
/// from outside (shown escaped where it is printed), a name from outside
/// shown only in ASCII (a disk name the report could not decode), or a
/// number.
struct TextArg {
  enum class Kind : uint8_t { kText, kPath, kAsciiName, kNumber };
  TextArg(const char* text) : kind(Kind::kText), text(text) {}      // NOLINT: implicit by design
  TextArg(int32_t number) : kind(Kind::kNumber), number(number) {}  // NOLINT
  TextArg(int64_t number) : kind(Kind::kNumber), number(number) {}  // NOLINT
  Kind kind;
  const char* text = "";
  int64_t number = 0;
};

/// A path or name from outside, for a line that escapes what it shows.
TextArg AsPath(const char* path);
TextArg AsAsciiName(const char* name);

using TextArgs = std::initializer_list<TextArg>;

/// One part of a text with its arguments put in: fixed bytes of the text or
/// a number (`arg` null), or a text or path argument.
using PartSink = void (*)(void* context, const char* bytes, size_t length, const TextArg* arg);

/// Calls `sink` for each part of the text of `id` in order. An argument
/// mark the arguments lack puts in nothing.
void ForEachPart(TextId id, TextArgs args, PartSink sink, void* context);

/// The text with its arguments put in, into `text` as snprintf would put
/// it: cut at `size - 1` bytes at most, and never inside a character of
/// UTF-8, always ended. Returns the length it needed.
size_t WordsInto(char* text, size_t size, TextId id, TextArgs args = {});

/// As WordsInto, at the end of what `text` already holds.
size_t AppendWords(char* text, size_t size, TextId id, TextArgs args = {});

}  // namespace quorlin

#endif  // QUORLIN_REPORT_CATALOGUE_H_
