// A name as messages show it: every character that could drive the
// terminal or reorder the page that shows it becomes "?". The characters are
// the ones the name check refuses (names.h), and, where names are UTF-8,
// the bytes 0x80-0x9F outside a sequence, which an 8-bit terminal takes as
// controls though a code page has letters there.
#include <cstddef>

#include "names.h"
#include "zef.h"

namespace {

[[gnu::always_inline]] inline size_t show(const char* name, bool utf8, char* out, size_t cap) {
  const char* p = name;
  size_t at = 0;
  while (*p) {
    name_char c = read_name_char(p, utf8);
    bool masked = c.control || c.raw_c1;
    size_t len = masked ? 1 : c.len;
    if (at + len >= cap) break; // a whole character or none, and the zero
    if (masked)
      out[at] = '?';
    else
      __builtin_memcpy(out + at, p, len);
    at += len;
    p += c.len;
  }
  out[at] = '\0';
  return size_t(p - name);
}

} // namespace

extern "C" size_t zef_shown_name(const char* name, int rules, char* out, size_t cap) {
  if (!cap) return 0;
  if (!name) name = "";
  // Only DOS shows a name byte by byte in its code page.
  return rules == ZEF_RULES_DOS ? show(name, false, out, cap) : show(name, true, out, cap);
}
