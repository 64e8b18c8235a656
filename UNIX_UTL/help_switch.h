// The switches both programs take as their first argument.
#pragma once

inline bool is_help_switch(const char* a) {
  return ((a[0] == '-' || a[0] == '/') && (a[1] == '?' || a[1] == 'h') && a[2] == '\0') ||
         __builtin_strcmp(a, "--help") == 0;
}

// The one of them that, where the programs take options, lists them too.
inline bool is_long_help(const char* a) {
  return __builtin_strcmp(a, "--help") == 0;
}

inline bool is_version_switch(const char* a) {
  return __builtin_strcmp(a, "--version") == 0;
}
