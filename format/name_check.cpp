// The rules a header name must pass before a file of that name is created:
// the name is whoever wrote the section's, and each system reads it its own
// way. Names are judged by their spelling alone; what needs the file system
// (links, a file that is there, drivers' devices) is the caller's part.
#include <cstddef>

#include "names.h"
#include "zef.h"

namespace {

// Every step that depends on the rules is inlined into the entry of each
// rule set, so that a program that asks for one rule set only (known when
// it is linked) keeps only the code of that set.
#define ALWAYS_INLINE [[gnu::always_inline]] inline

// How one system reads a name.
struct rules {
  bool backslash_separates;  // "\" separates components, as "/" does everywhere
  bool drive_colons;         // a ":" anywhere names a drive: the name leads away
  bool device_names;         // CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CLOCK$, in any
                             // case and with any extension, are devices
  bool dot_components_climb; // a component of three or more dots leads up too ("..."
                             // is two levels), not only ".."
  bool console_device_names; // CONIN$, CONOUT$, COM0, LPT0 and COM or LPT with a
                             // superscript 1, 2 or 3 are devices too
  bool wildcards_reserved;   // "*" and "?" can be in no file's name
  bool strips_dot_blank;     // a trailing dot or blank is dropped from a component
  bool short_names;          // names are eight characters, a dot and three, and DOS
                             // takes a component with a second dot or one of
                             // " + , ; = [ ] | < > for no name at all
  bool fold_case;            // names compare without regard to case
  bool utf8;                 // names are shown as UTF-8, whose C1 and bidirectional
                             // controls count as control characters
  bool device_blanks;        // blanks before the dot (or the end) of a device name are
                             // dropped: "nul .txt" is NUL
  bool directories_refused;  // "." or a name ending in a separator opens a directory
  bool blanks_refused;       // a blank ends the name on a header line
};

constexpr rules posix_rules = {false, false, false, false, false, false, false,
                               false, false, true,  false, false, false};
constexpr rules dos_rules = {true, true, true,  true, false, true, true,
                             true, true, false, true, false, false};
constexpr rules windows_rules = {true,  true, true, true, true, true, true,
                                 false, true, true, true, true, false};
// What an encoder may write: what the POSIX rules take, and what the
// decoder reads back whole (no blank).
constexpr rules encode_rules = {false, false, false, false, false, false, false,
                                false, false, true,  false, false, true};

ALWAYS_INLINE bool is_separator(char c, const rules& r) {
  return c == '/' || (r.backslash_separates && c == '\\');
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The len characters at s are word (upper case), in any case.
bool same_word(const char* s, size_t len, const char* word) {
  size_t k = 0;
  for (; k < len && word[k]; ++k)
    if (upper(s[k]) != word[k]) return false;
  return k == len && !word[k];
}

// A component that climbs: "..", and where the rules say so any run of two
// or more dots and nothing else, which DOS reads as one level up per dot
// past the first ("..." is two levels).
ALWAYS_INLINE bool climbs(const char* component, size_t len, const rules& r) {
  if (len < 2 || (len > 2 && !r.dot_components_climb)) return false;
  for (size_t k = 0; k < len; ++k)
    if (component[k] != '.') return false;
  return true;
}

// A component that the system opens under a shorter name: it drops a
// trailing dot or blank, so "x." and "x " reach "x". A lone "." is the
// directory itself.
bool stripped(const char* component, size_t len) {
  if (!len || (len == 1 && component[0] == '.')) return false;
  char last = component[len - 1];
  return last == '.' || last == ' ';
}

// The system opens the last component as a device when its part before the
// first "." is a device name: CON, con.txt and SUB\CON.H all reach the
// console, and so does CON: (a device's name may end in a colon).
ALWAYS_INLINE bool names_a_device(const char* last, const rules& r) {
  size_t len = 0;
  while (last[len] && last[len] != '.' && last[len] != ':')
    ++len;
  // "CON .log" is the console too: the system drops the blanks.
  while (r.device_blanks && len && last[len - 1] == ' ')
    --len;
  static constexpr const char* fixed[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* device : fixed)
    if (same_word(last, len, device)) return true;
  // COM1-COM9 and LPT1-LPT9.
  if (len == 4 && (same_word(last, 3, "COM") || same_word(last, 3, "LPT")) && last[3] >= '1' &&
      last[3] <= '9')
    return true;
  if (!r.console_device_names) return false;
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

bool is_letter_or_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The decoder writes a file to ".zefunpack-" and six letters or digits
// beside its target before renaming it into place: a header of that form
// would make the run's own temporary file its target.
ALWAYS_INLINE bool long_temporary(const char* last, const rules& r) {
  static constexpr char prefix[] = ".zefunpack-";
  size_t k = 0;
  for (; prefix[k]; ++k)
    if (r.fold_case ? upper(last[k]) != upper(prefix[k]) : last[k] != prefix[k]) return false;
  size_t letters = 0;
  for (; last[k + letters]; ++letters)
    if (!is_letter_or_digit(last[k + letters])) return false;
  return letters == 6;
}

// Where names are eight plus three, the decoder's temporary files are
// ZEFUNPAC.$$0 to ZEFUNPAC.$$9, and the system cuts a longer base to eight
// characters and a longer extension to three: "zefunpacked.$$7z" is
// ZEFUNPAC.$$7 too.
bool short_temporary(const char* last) {
  size_t base = 0;
  while (last[base] && last[base] != '.')
    ++base;
  if (base < 8 || !same_word(last, 8, "ZEFUNPAC") || last[base] != '.') return false;
  const char* ext = last + base + 1;
  return ext[0] == '$' && ext[1] == '$' && ext[2] >= '0' && ext[2] <= '9';
}

// One walk over the name finds what each rule needs; the rules are then
// applied in the order zef.h gives, so that the first one that applies is
// the one reported.
ALWAYS_INLINE int check(const char* name, const rules& r) {
  if (!name || !*name) return ZEF_NAME_EMPTY;
  // A name no decoder holds whole is judged by nothing else.
  if (__builtin_strlen(name) > ZEF_NAME_MAX) return ZEF_NAME_LONG;
  // Absolute, on a drive, or climbing out through a component of dots.
  if (is_separator(name[0], r)) return ZEF_NAME_OUTSIDE;
  bool control = false, blank = false, wildcards = false, other_name = false, end_colon = false;
  const char* last = name;
  unsigned dots = 0;
  for (const char* p = name;;) {
    if (*p && !is_separator(*p, r)) {
      // A colon names a drive, except one that ends a device's name (below).
      if (r.drive_colons && *p == ':') {
        if (p[1]) return ZEF_NAME_OUTSIDE;
        end_colon = true;
      }
      name_char c = read_name_char(p, r.utf8);
      control |= c.control;
      blank |= *p == ' ';
      wildcards |= *p == '*' || *p == '?';
      dots += *p == '.';
      other_name |= r.short_names && __builtin_memchr("\"+,;=[]|<>", *p, 10);
      p += c.len;
      continue;
    }
    // The end of a component.
    size_t len = size_t(p - last);
    if (climbs(last, len, r)) return ZEF_NAME_OUTSIDE;
    other_name |= r.strips_dot_blank && stripped(last, len);
    other_name |= r.short_names && dots > 1;
    dots = 0;
    if (!*p) break;
    last = ++p;
  }
  bool device = r.device_names && names_a_device(last, r);
  if (end_colon && !device) return ZEF_NAME_OUTSIDE;
  if (control) return ZEF_NAME_CONTROL;
  if (r.blanks_refused && blank) return ZEF_NAME_BLANK;
  if (device) return ZEF_NAME_DEVICE;
  if (r.wildcards_reserved && wildcards) return ZEF_NAME_WILDCARDS;
  if (r.short_names ? short_temporary(last) : long_temporary(last, r)) return ZEF_NAME_TEMPORARY;
  // "." or "sub/" would be the directory itself.
  other_name |= r.directories_refused && (!*last || (last[0] == '.' && !last[1]));
  if (other_name) return ZEF_NAME_OTHER_FILE;
  return 0;
}

} // namespace

extern "C" int zef_check_name(const char* name, int rule_set) {
  switch (rule_set) {
  case ZEF_RULES_POSIX:
    return check(name, posix_rules);
  case ZEF_RULES_DOS:
    return check(name, dos_rules);
  case ZEF_RULES_WINDOWS:
    return check(name, windows_rules);
  case ZEF_RULES_ENCODE:
    return check(name, encode_rules);
  default:
    return ZEF_NAME_BAD_RULES;
  }
}

extern "C" const char* zef_name_reason(int reason) {
  switch (reason) {
  case ZEF_NAME_EMPTY:
    return "Name is empty";
  case ZEF_NAME_OUTSIDE:
    return "Name leads outside the current directory";
  case ZEF_NAME_CONTROL:
    return "Name holds control characters";
  case ZEF_NAME_DEVICE:
    return "Name of a device";
  case ZEF_NAME_WILDCARDS:
    return "Name holds wildcards";
  case ZEF_NAME_TEMPORARY:
    return "Name of a temporary file";
  case ZEF_NAME_OTHER_FILE:
    return "Name of another file";
  case ZEF_NAME_BAD_RULES:
    return "Unknown name rules";
  case ZEF_NAME_LONG:
    return "Name is too long";
  case ZEF_NAME_BLANK:
    return "Name holds blanks";
  default:
    return nullptr;
  }
}
