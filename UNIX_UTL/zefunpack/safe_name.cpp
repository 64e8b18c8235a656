#include "safe_name.h"

#include <cstddef>

#include "names.h"
#include "stream.h"

namespace {

// Every step that depends on the rules is inlined into both entries below,
// so that the program's own check, with its system's rules known when it is
// compiled, keeps only the rules that system has.
#define ALWAYS_INLINE [[gnu::always_inline]] inline

ALWAYS_INLINE bool is_separator(char c, const name_rules& rules) {
  return c == '/' || (rules.backslash_separates && c == '\\');
}

// A component that climbs: "..", and on DOS and Windows any run of two or
// more dots and nothing else, which DOS reads as one level up per dot past
// the first ("..." is two levels).
ALWAYS_INLINE bool climbs(const char* component, size_t len, const name_rules& rules) {
  if (len < 2 || (len > 2 && !rules.dot_components_climb)) return false;
  for (size_t k = 0; k < len; ++k)
    if (component[k] != '.') return false;
  return true;
}

// Absolute, on a drive, or climbing out through a component of dots.
ALWAYS_INLINE bool leads_outside(const char* name, const name_rules& rules) {
  if (is_separator(name[0], rules)) return true;
  const char* component = name;
  for (const char* p = name;; ++p) {
    if (rules.drive_colons && *p == ':') return true;
    if (*p && !is_separator(*p, rules)) continue;
    if (climbs(component, size_t(p - component), rules)) return true;
    if (!*p) return false;
    component = p + 1;
  }
}

ALWAYS_INLINE bool holds_control_chars(const char* name) {
  for (const char* p = name; *p; ++p)
    if (is_control_char(*p)) return true;
  return false;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The len characters at s are word, in any case.
bool same_word(const char* s, size_t len, const char* word) {
  size_t k = 0;
  for (; k < len && word[k]; ++k)
    if (upper(s[k]) != word[k]) return false;
  return k == len && !word[k];
}

// The system opens the last component as a device when its part before the
// first "." is a device name: CON, con.txt and SUB\CON.H all reach the
// console.
ALWAYS_INLINE bool names_a_device(const char* name, const name_rules& rules) {
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (is_separator(*p, rules)) last = p + 1;
  size_t len = 0;
  while (last[len] && last[len] != '.')
    ++len;
  static constexpr const char* fixed[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* device : fixed)
    if (same_word(last, len, device)) return true;
  // COM1-COM9 and LPT1-LPT9.
  if (len == 4 && (same_word(last, 3, "COM") || same_word(last, 3, "LPT")) && last[3] >= '1' &&
      last[3] <= '9')
    return true;
  if (!rules.console_device_names) return false;
  // The devices the newer system adds: console input and output under their
  // own names, COM0 and LPT0, and COM and LPT with a superscript 1, 2 or 3,
  // which it takes for the digits: in UTF-8 (C2 B9, C2 B2, C2 B3), or as the
  // single bytes B9, B2, B3 that the Western ANSI code page reads so.
  if (same_word(last, len, "CONIN$") || same_word(last, len, "CONOUT$")) return true;
  bool port = len >= 4 && (same_word(last, 3, "COM") || same_word(last, 3, "LPT"));
  if (!port || len > 5 || (len == 5 && static_cast<unsigned char>(last[3]) != 0xC2)) return false;
  unsigned char digit = static_cast<unsigned char>(last[len - 1]);
  return (len == 4 && digit == '0') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

bool holds_wildcards(const char* name) {
  for (const char* p = name; *p; ++p)
    if (*p == '*' || *p == '?') return true;
  return false;
}

ALWAYS_INLINE int check(const char* name, const name_rules& rules) {
  if (leads_outside(name, rules)) return refuse_outside_dir;
  if (holds_control_chars(name)) return refuse_control_chars;
  if (rules.device_names && names_a_device(name, rules)) return refuse_device;
  if (rules.wildcards_reserved && holds_wildcards(name)) return refuse_wildcards;
  return 0;
}

} // namespace

int check_header_name(const char* name) {
  return check(name, system_name_rules);
}

int check_header_name(const char* name, const name_rules& rules) {
  return check(name, rules);
}
