// What a name may hold, for the name check (zef_check_name) and for the
// masking of names in messages (zef_shown_name): one reading of a character
// for both, so that what is refused and what is masked cannot drift apart.
#pragma once

#include <cstddef>

// A control byte (0x01-0x1F, 0x7F; the zero ends the name): it could start a
// line of its own or drive the terminal that shows the name.
inline bool is_control_char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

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
  unsigned least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000; // shorter forms are overlong
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *cp = c;
  return len;
}

// Characters a terminal or a page takes as controls though they are no
// control bytes: the C1 controls (U+0080-U+009F; U+009B starts an escape
// sequence as ESC [ does) and the bidirectional marks, embeddings, overrides
// and isolates, which reorder the text shown after them ("a\u202Etxt.exe"
// reads as "aexe.txt").
inline bool is_hidden_control(unsigned cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// One character of a name as a system with the rules given reads it.
struct name_char {
  size_t len;   // its bytes: a valid UTF-8 sequence, or one byte
  bool control; // a control: refused in a name, "?" in a message
  bool raw_c1;  // a byte 0x80-0x9F outside UTF-8: a code page's letter, but a
                // C1 control to an 8-bit terminal; allowed, "?" in a message
};

// utf8: the system shows names as UTF-8 (POSIX, Windows); otherwise every
// byte is a character of the system's code page (DOS), shown as it is.
[[gnu::always_inline]] inline name_char read_name_char(const char* p, bool utf8) {
  if (!utf8) return {1, is_control_char(*p), false};
  unsigned cp;
  if (size_t n = utf8_sequence(p, &cp)) return {n, is_hidden_control(cp), false};
  unsigned char u = static_cast<unsigned char>(*p);
  return {1, is_control_char(*p), u >= 0x80 && u <= 0x9F};
}
