// The wildcard matcher of the backends' directory searches: "*" any run of
// characters, "?" exactly one. C is the system's character type (char on
// POSIX, wchar_t on Windows). Classic matcher: on a mismatch, go back to just
// after the last "*" and let it swallow one more character. Linear in
// practice, never recursive.
#pragma once

// empty_rest(pat) says whether what is left of the pattern when the name has
// ended may stand for nothing (more "*" on every system; DOS-style systems
// also take a ".*" ending for a name without a dot).
template <class C, class Rest> bool wild_match(const C* pat, const C* name, Rest empty_rest) {
  const C *star = nullptr, *resume = nullptr;
  while (*name) {
    if (*pat == C('*')) {
      star = pat++;
      resume = name;
    } else if (*pat == C('?') || *pat == *name) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  return empty_rest(pat);
}
