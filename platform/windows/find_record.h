// The directory-search record on Windows. It has the fields of the DOS record
// that callers read (attrib, wr_time, wr_date, size, name); the search state
// is the directory as given, the pattern and the sorted list of the names
// still to come.
#pragma once

#include <cstdint>

#include "name_list.h"
#include "platform_config.h"

// A long name has at most 255 UTF-16 units: up to 765 bytes of UTF-8.
constexpr unsigned find_name_max = 1024;

struct find_t {
  char dir[path_max];             // directory part of the argument, "" when it has none
  wchar_t pattern[find_name_max]; // last component in upper case, for matching
  name_list matches;              // listed when the search starts; freed after the last
  unsigned char attrib;
  uint16_t wr_time;
  uint16_t wr_date;
  uint32_t size;
  char name[find_name_max]; // UTF-8
};
