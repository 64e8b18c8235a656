// The directory-search record on Windows. It has the fields of the DOS record
// that callers read (attrib, wr_time, wr_date, size, name); the search state
// is the directory as given, the pattern and the last name returned, so that
// each call can look for the next name in byte order.
#pragma once

#include <cstdint>

#include "platform_config.h"

// A long name has at most 255 UTF-16 units: up to 765 bytes of UTF-8.
constexpr unsigned find_name_max = 1024;

struct find_t {
  char dir[path_max];             // directory part of the argument, "" when it has none
  wchar_t pattern[find_name_max]; // last component in upper case, for matching
  bool single;                    // the argument has no wildcard: one match at most
  unsigned char attrib;
  uint16_t wr_time;
  uint16_t wr_date;
  uint32_t size;
  char name[find_name_max]; // UTF-8
};
