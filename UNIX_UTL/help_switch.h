// The help switches both programs take as their first argument.
#pragma once

inline bool is_help_switch(const char* a) {
  return (a[0] == '-' || a[0] == '/') && (a[1] == '?' || a[1] == 'h') && a[2] == '\0';
}
