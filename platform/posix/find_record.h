// The directory-search record on POSIX. It has the fields of the DOS record
// that callers read (attrib, wr_time, wr_date, size, name); the search state
// is the directory and the sorted list of the names still to come.
#pragma once

#include <cstdint>

#include "name_list.h"
#include "platform_config.h"

constexpr unsigned find_name_max = 256;

struct find_t {
  char dir[path_max]; // directory searched, "." when the pattern has none
  name_list matches;  // listed when the search starts; freed after the last
  unsigned char attrib;
  uint16_t wr_time;
  uint16_t wr_date;
  uint32_t size;
  char name[find_name_max];
};
