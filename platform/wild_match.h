// The wildcard matcher of the backends' directory searches: "*" any run of
// characters, "?" exactly one. C is the system's character type (char on
// POSIX, wchar_t on Windows). Classic matcher: on a mismatch, go back to just
// after the last "*" and let it swallow one more character. Linear in
// practice, never recursive.
#pragma once

#include <cstddef>

#include "name_rules.h"
#include "utf8.h"

// Units of the character at s: in UTF-8 a valid multi-byte sequence is one
// character, as the shell counts it (any other byte is one too); in UTF-16
// a surrogate pair is one.
inline size_t wild_char_len(const char* s) {
  return utf8_char_len(s);
}
inline size_t wild_char_len(const wchar_t* s) {
  return s[0] >= 0xD800 && s[0] <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF ? 2 : 1;
}

// Whether what is left of a pattern when the name has ended may stand for
// nothing: more "*", and where the system's rules say so a ".*" ending for a
// name without a dot.
template <class C> bool empty_rest(const C* pat, const name_rules& rules) {
  while (*pat == C('*'))
    ++pat;
  if (rules.dot_star_any && *pat == C('.')) {
    ++pat;
    while (*pat == C('*'))
      ++pat;
  }
  return *pat == C('\0');
}

// empty_rest(pat) says whether what is left of the pattern when the name has
// ended may stand for nothing (more "*" on every system; DOS-style systems
// also take a ".*" ending for a name without a dot).
template <class C, class Rest> bool wild_match(const C* pat, const C* name, Rest empty_rest) {
  const C *star = nullptr, *resume = nullptr;
  while (*name) {
    if (*pat == C('*')) {
      star = pat++;
      resume = name;
    } else if (*pat == C('?')) {
      ++pat;
      name += wild_char_len(name);
    } else if (*pat == *name) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      resume += wild_char_len(resume);
      name = resume;
    } else {
      return false;
    }
  }
  return empty_rest(pat);
}
