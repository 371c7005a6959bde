/*
 * Decides, unit by unit, whether bytes are shown as they are or as \xHH, so that control
 * characters never reach the output raw. One function handles the unit at the front of the text
 * and reports how many bytes it used; the other walks a whole string with it and passes each piece
 * to a callback. At least one byte is used each time, so the walk ends on malformed text too.
 */
#include "report/outside_bytes.h"

#include <cstdint>
#include <cstring>

namespace quorlin {

namespace {

// The length of the valid UTF-8 sequence at `text` and its code point, or 0
// when the bytes there are none (overlong forms and surrogates included).
size_t Utf8Sequence(const unsigned char* text, size_t left, uint32_t* point) {
  const unsigned char lead = text[0];
  size_t length = 0;
  uint32_t value = 0;
  uint32_t lowest = 0;
  // C0 and C1 could only begin overlong forms, and leads above F4 only values past U+10FFFF, so
  // neither is accepted.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E3 82 A2 goes from 3 to 0xC2 to 0x30A2.
    value = value << 6 | (text[i] & 0x3F);
  }
  // The lead byte alone does not rule out bad values: E0 80 80 gives 0, below 0x800, and ED A0 80
  // gives the surrogate 0xD800.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *point = value;
  return length;
}

// Writes \xHH for `byte`: four bytes, not terminated.
size_t Escaped(unsigned char byte, char* form) {
  const char* digits = "0123456789ABCDEF";
  form[0] = '\\';
  form[1] = 'x';
  form[2] = digits[byte >> 4];
  form[3] = digits[byte & 15];
  return 4;
}

}  // namespace

size_t ShowUnit(const unsigned char* text, size_t left, Shown rules, bool quoted, char* form,
                size_t* formLength) {
  const unsigned char byte = text[0];
  // Comes before the printable test, which would otherwise let both characters through without a
  // backslash.
  if (quoted && (byte == '"' || byte == '\\')) {
    form[0] = '\\';
    form[1] = static_cast<char>(byte);
    *formLength = 2;
    return 1;
  }
  if (byte >= 0x20 && byte < 0x7F) {
    form[0] = static_cast<char>(byte);
    *formLength = 1;
    return 1;
  }
  if (byte < 0x80 || rules == Shown::kAscii) {
    *formLength = Escaped(byte, form);
    return 1;
  }
  uint32_t point = 0;
  const size_t sequence = Utf8Sequence(text, left, &point);
  // These are valid UTF-8 but still controls, so they must be caught before the branch that copies
  // valid sequences.
  if (sequence == 2 && point <= 0x9F) {
    // A C1 control, as its two bytes.
    *formLength = Escaped(text[0], form);
    *formLength += Escaped(text[1], form + 4);
    return 2;
  }
  if (sequence > 0) {
    std::memcpy(form, text, sequence);
    *formLength = sequence;
    return sequence;
  }
  // Only the first byte of a broken sequence is used up; the next is judged afresh. For kTerminal,
  // E3 82 at the end keeps E3 and escapes 82.
  if (byte <= 0x9F || rules == Shown::kUtf8) {
    *formLength = Escaped(byte, form);
    return 1;
  }
  form[0] = static_cast<char>(byte);
  *formLength = 1;
  return 1;
}

void ShowEachUnit(const char* text, Shown rules, bool quoted,
                  void (*put)(void* context, const char* form, size_t length), void* context) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t left = std::strlen(text);
  while (left > 0) {
    // Bytes shown as they are go out as one run: most names are all such.
    size_t plain = 0;
    // Must accept the same bytes that ShowUnit leaves unchanged, or the two would show a text
    // differently.
    while (plain < left && p[plain] >= 0x20 && p[plain] < 0x7F &&
           !(quoted && (p[plain] == '"' || p[plain] == '\\'))) {
      ++plain;
    }
    if (plain > 0) {
      // The run points into the text itself and has no terminator, so the callback must go by the
      // length.
      put(context, reinterpret_cast<const char*>(p), plain);
      p += plain;
      left -= plain;
      continue;
    }
    char form[kLongestShownUnit];
    size_t formLength = 0;
    const size_t used = ShowUnit(p, left, rules, quoted, form, &formLength);
    put(context, form, formLength);
    p += used;
    left -= used;
  }
}

}  // namespace quorlin
