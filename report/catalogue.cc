/*
 * Holds the English and Japanese texts as two tables indexed by TextId and puts arguments into
 * them. ForEachPart looks a text up in the language in use, walks its marks and hands each piece
 * to a sink; WordsInto supplies a sink that fills a fixed buffer, and AppendWords continues such a
 * buffer. The chosen language is shared by all threads, while the English override is counted per
 * thread. Compile-time checks hold both tables to the number of identifiers and to the room for
 * words.
 */
#include "report/catalogue.h"

#include <atomic>
#include <cstring>

#include "report/words_room.h"

namespace quorlin {

namespace {

constexpr const char* kEnglish[] = {
#define TEXT(id, english) english,
#include "report/texts.def"
#undef TEXT
};

// Made from po/ja.po by the build, one text a line in the order above.
constexpr const char* kJapanese[] = {
#include "texts_ja.inc"
};

// These two checks see only the count: Japanese texts swapped in the generated list would still
// compile, so its order must follow texts.def.
static_assert(sizeof kEnglish / sizeof kEnglish[0] == static_cast<size_t>(TextId::kCount),
              "one English text an identifier");
static_assert(sizeof kJapanese / sizeof kJapanese[0] == static_cast<size_t>(TextId::kCount),
              "one Japanese text an identifier");

// The bytes of `text` where it is of one line, else 0; and its argument
// marks ("%%" is none).
constexpr size_t LineBytes(const char* text) {
  size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (text[length] == '\n') return 0;
  }
  return length;
}
constexpr size_t MarkCount(const char* text) {
  size_t count = 0;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] == '%') {
      ++i;
    } else {
      ++count;
    }
  }
  return count;
}
// LineBytes gives 0 for a text holding a newline, so such a text passes both limits. An argument
// named by two marks counts twice.
constexpr bool FitsTheRoom(const char* const* texts, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (LineBytes(texts[i]) > kLongestLineText) return false;
    if (LineBytes(texts[i]) > 0 && MarkCount(texts[i]) > kMostMarks) return false;
  }
  return true;
}
static_assert(FitsTheRoom(kEnglish, sizeof kEnglish / sizeof kEnglish[0]) &&
                  FitsTheRoom(kJapanese, sizeof kJapanese / sizeof kJapanese[0]),
              "a text of one line is longer than the room of words (report/words_room.h) allows");

std::atomic<Language> chosen{Language::kEnglish};
// A count, not a flag, so that the end of a nested EnglishOnly leaves the outer one in force.
thread_local int32_t englishOnly = 0;

// Decimal digits of `number`, at least `width` of them with `zero`, else
// padded with spaces to `width` bytes.
size_t FormatNumber(int64_t number, bool hex, int width, bool zero, char* out) {
  char digits[24];
  size_t count = 0;
  const bool negative = number < 0;
  // Negated as unsigned, because the magnitude of INT64_MIN does not fit in int64_t.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  const unsigned base = hex ? 16 : 10;
  do {
    digits[count++] = "0123456789ABCDEF"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  size_t length = 0;
  // The sign takes part of the width: -5 at width 4 gives "  -5", or "-005" with `zero`.
  const size_t needed = count + (negative ? 1 : 0);
  const size_t padding =
      width > 0 && static_cast<size_t>(width) > needed ? static_cast<size_t>(width) - needed : 0;
  if (!zero) {
    for (size_t i = 0; i < padding; ++i) out[length++] = ' ';
  }
  if (negative) out[length++] = '-';
  if (zero) {
    for (size_t i = 0; i < padding; ++i) out[length++] = '0';
  }
  while (count > 0) out[length++] = digits[--count];
  return length;
}

struct Into {
  char* text;
  size_t size;
  size_t used;
};

// Goes on counting once the room is full, so that WordsInto can tell a cut text from a whole one.
// A size of 0 is tested first, since size - 1 would wrap.
void PutInto(void* context, const char* bytes, size_t length, const TextArg* arg) {
  Into& into = *static_cast<Into*>(context);
  if (arg != nullptr) {
    bytes = arg->text;
    length = std::strlen(bytes);
  }
  if (into.size > 0 && into.used < into.size - 1) {
    const size_t room = into.size - 1 - into.used;
    std::memcpy(into.text + into.used, bytes, length < room ? length : room);
  }
  into.used += length;
}

}  // namespace

void UseLanguage(Language language) { chosen.store(language, std::memory_order_relaxed); }

Language LanguageInUse() {
  return englishOnly > 0 ? Language::kEnglish : chosen.load(std::memory_order_relaxed);
}

EnglishOnly::EnglishOnly(bool active) : active_(active) {
  if (active_) ++englishOnly;
}
EnglishOnly::~EnglishOnly() {
  if (active_) --englishOnly;
}

const char* WordsIn(Language language, TextId id) {
  // A negative identifier becomes a huge size_t here, so the one comparison below rejects both
  // ends.
  const size_t at = static_cast<size_t>(id);
  if (at >= static_cast<size_t>(TextId::kCount)) return "";
  return language == Language::kJapanese ? kJapanese[at] : kEnglish[at];
}

const char* Words(TextId id) { return WordsIn(LanguageInUse(), id); }

TextArg AsPath(const char* path) {
  TextArg arg(path);
  arg.kind = TextArg::Kind::kPath;
  return arg;
}

TextArg AsAsciiName(const char* name) {
  TextArg arg(name);
  arg.kind = TextArg::Kind::kAsciiName;
  return arg;
}

void ForEachPart(TextId id, TextArgs args, PartSink sink, void* context) {
  const char* text = Words(id);
  size_t next = 0;  // the argument an unnumbered mark takes
  const char* run = text;
  const char* at = text;
  while (*at != '\0') {
    if (*at != '%') {
      ++at;
      continue;
    }
    if (at > run) sink(context, run, static_cast<size_t>(at - run), nullptr);
    const char* mark = at + 1;
    if (*mark == '%') {
      sink(context, "%", 1, nullptr);
      run = at = mark + 1;
      continue;
    }
    size_t index = next;
    // Digits name an argument only when '$' follows, as in "%2$s" (index 1). In "%02X" none does,
    // so `mark` stays put and the same digits are read again as zero fill and width 2: 15 gives
    // "0F".
    const char* digits = mark;
    size_t number = 0;
    while (*digits >= '0' && *digits <= '9')
      number = number * 10 + static_cast<size_t>(*digits++ - '0');
    if (*digits == '$' && digits > mark) {
      index = number - 1;
      mark = digits + 1;
    } else {
      ++next;
    }
    const bool zero = *mark == '0';
    if (zero) ++mark;
    int width = 0;
    while (*mark >= '0' && *mark <= '9') width = width * 10 + (*mark++ - '0');
    const char conversion = *mark;
    // A text that ends inside a mark leaves `at` on the terminator, so the loop stops there.
    run = at = conversion == '\0' ? mark : mark + 1;
    if (index >= args.size()) continue;
    const TextArg& arg = args.begin()[index];
    if (conversion == 'd' || conversion == 'X') {
      char digitsOut[48];
      const int64_t value = arg.kind == TextArg::Kind::kNumber ? arg.number : 0;
      const size_t length = FormatNumber(value, conversion == 'X', width, zero, digitsOut);
      sink(context, digitsOut, length, nullptr);
    } else if (conversion == 's') {
      if (arg.kind == TextArg::Kind::kNumber) continue;
      sink(context, nullptr, 0, &arg);
    }
  }
  if (at > run) sink(context, run, static_cast<size_t>(at - run), nullptr);
}

size_t WordsInto(char* text, size_t size, TextId id, TextArgs args) {
  Into into{text, size, 0};
  ForEachPart(id, args, PutInto, &into);
  if (size == 0) return into.used;
  // With room for 6 bytes, two 3-byte characters leave kept at 5; the scan steps back to the
  // second lead at 3, and as 3 + 3 passes 5, kept becomes 3.
  size_t kept = into.used < size ? into.used : size - 1;
  if (kept < into.used && kept > 0) {
    // Cut only between characters: a sequence of UTF-8 the room cuts into
    // goes whole.
    size_t start = kept - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const unsigned char lead = static_cast<unsigned char>(text[start]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (start + length > kept) kept = start;
  }
  text[kept] = '\0';
  return into.used;
}

// `text` must already be ended unless `size` is 0. The result counts the old text too, so a value
// of `size` or more means a cut.
size_t AppendWords(char* text, size_t size, TextId id, TextArgs args) {
  const size_t used = size > 0 ? std::strlen(text) : 0;
  if (used >= size) return used;
  return used + WordsInto(text + used, size - used, id, args);
}

}  // namespace quorlin
