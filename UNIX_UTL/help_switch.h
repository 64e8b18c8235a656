// The switches both programs take as their first argument.
#pragma once

inline bool same_text(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

inline bool is_help_switch(const char* a) {
  return ((a[0] == '-' || a[0] == '/') && (a[1] == '?' || a[1] == 'h') && a[2] == '\0') ||
         same_text(a, "--help");
}

inline bool is_version_switch(const char* a) {
  return same_text(a, "--version");
}
