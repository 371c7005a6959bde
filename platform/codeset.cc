// The name of a character set, read the same on every system.
#include <cctype>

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

}  // namespace quorlin::platform
