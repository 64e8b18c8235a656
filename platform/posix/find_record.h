// The directory-search record on POSIX. It has the fields of the DOS record
// that callers read (attrib, wr_time, wr_date, size, name); the search state
// is the directory, the pattern and the last name returned.
#pragma once

#include <cstdint>

#include "platform_config.h"

constexpr unsigned find_name_max = 256;

struct find_t {
  char dir[path_max];          // directory searched, "." when the pattern has none
  char pattern[find_name_max]; // last component of the argument
  bool single;                 // the argument has no wildcard: one match at most
  unsigned char attrib;
  uint16_t wr_time;
  uint16_t wr_date;
  uint32_t size;
  char name[find_name_max];
};
