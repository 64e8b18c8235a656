// UTF-8 as the wildcard search needs it: where one character ends.
#pragma once

#include <cstddef>

// The length (2 to 4) of the valid multi-byte UTF-8 sequence that starts at
// s, with its code point in *cp; 0 when none starts there: an ASCII byte, a
// stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF, or a sequence cut short. s is zero-terminated, and a zero is no
// continuation byte, so nothing past the end is read.
inline size_t utf8_sequence(const char* s, unsigned* cp) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  size_t len = u[0] >= 0xF0 ? 4 : u[0] >= 0xE0 ? 3 : u[0] >= 0xC2 ? 2 : 0;
  if (len == 0 || u[0] > 0xF4) return 0;
  unsigned c = u[0] & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((u[k] & 0xC0) != 0x80) return 0;
    c = c << 6 | (u[k] & 0x3F);
  }
  static constexpr unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *cp = c;
  return len;
}

// Bytes of the character at s, for counting characters: a valid UTF-8
// sequence is one, and so is any other byte.
inline size_t utf8_char_len(const char* s) {
  unsigned cp;
  size_t len = utf8_sequence(s, &cp);
  return len ? len : 1;
}
