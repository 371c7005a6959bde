// Character sets, decided the same way on every system.
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "platform/files.h"

namespace quorlin::platform {

bool CodesetIsUtf8(const char* codeset) {
  if (codeset == nullptr) return false;
  // "UTF-8", "utf8", "UTF8": case and the hyphen vary between systems.
  const char* want = "utf8";
  for (const char* c = codeset;; ++c) {
    if (*c == '-') continue;
    if (std::tolower(static_cast<unsigned char>(*c)) != *want) return false;
    if (*want == '\0') return true;
    ++want;
  }
}

namespace {

// `codeset` without case, hyphens and underscores ("EUC-JP", "eucJP",
// "SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J" alike), in `name`; false
// where it does not fit.
bool PlainName(const char* codeset, char* name, size_t size) {
  if (codeset == nullptr) return false;
  size_t length = 0;
  for (const char* c = codeset; *c != '\0'; ++c) {
    if (*c == '-' || *c == '_') continue;
    if (length + 1 >= size) return false;
    name[length++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  name[length] = '\0';
  return true;
}

}  // namespace

bool CodesetIsJapaneseMultibyte(const char* codeset) {
  char name[32];
  if (!PlainName(codeset, name, sizeof name)) return false;
  for (const char* japanese :
       {"eucjp", "eucjpms", "shiftjis", "sjis", "cp932", "windows31j", "mskanji"}) {
    if (std::strcmp(name, japanese) == 0) return true;
  }
  return false;
}

const char* JapaneseOutputSet(const char* codeset) {
  char name[32];
  if (!CodesetIsJapaneseMultibyte(codeset) || !PlainName(codeset, name, sizeof name)) {
    return nullptr;
  }
  return name[0] == 'e' ? "EUC-JP-MS" : "CP932";
}

bool CodesetShowsBeyondAscii(const char* codeset) {
  return CodesetIsUtf8(codeset) || CodesetIsJapaneseMultibyte(codeset);
}

namespace {

// Whether the locale or LANGUAGE entry `name` (`length` bytes) names the
// language `code` ("ja"): the code alone or followed by '_', '.' or '@'.
bool NamesLanguage(const char* name, size_t length, const char* code) {
  const size_t codeLength = std::strlen(code);
  if (length < codeLength || std::strncmp(name, code, codeLength) != 0) return false;
  return length == codeLength || name[codeLength] == '_' || name[codeLength] == '.' ||
         name[codeLength] == '@';
}

}  // namespace

bool JapaneseByGettextRules(const char* language, const char* messagesLocale) {
  if (messagesLocale == nullptr || *messagesLocale == '\0') messagesLocale = "C";
  if (std::strcmp(messagesLocale, "C") == 0 || std::strcmp(messagesLocale, "POSIX") == 0) {
    return false;
  }
  for (const char* entry = language; entry != nullptr && *entry != '\0';) {
    const char* end = std::strchr(entry, ':');
    const size_t length = end != nullptr ? static_cast<size_t>(end - entry) : std::strlen(entry);
    if (NamesLanguage(entry, length, "ja")) return true;
    if (NamesLanguage(entry, length, "en")) return false;
    entry = end != nullptr ? end + 1 : nullptr;
  }
  return NamesLanguage(messagesLocale, std::strlen(messagesLocale), "ja");
}

bool TextGoesAsUtf16(bool console, const char* bytes, size_t length) {
  if (!console) return false;
  for (size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return true;
  }
  return false;
}

}  // namespace quorlin::platform
