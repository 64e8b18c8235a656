// The directory-search record of the web backend. There are no directories:
// a search finds the one file that a pattern without wildcards names.
#pragma once

#include <cstdint>

#include "platform_config.h"

struct find_t {
  unsigned char attrib;
  uint16_t wr_time;
  uint16_t wr_date;
  uint32_t size;
  char name[path_max];
};
