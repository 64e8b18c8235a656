// The directory-search record exactly as DOS lays out its disk transfer area
// for find first (int 21h 4Eh) and find next (4Fh).
#pragma once

#include <cstdint>

struct [[gnu::packed]] find_t {
  char reserved[21]; // search state, owned by DOS
  unsigned char attrib;
  uint16_t wr_time;
  uint16_t wr_date;
  uint32_t size;
  char name[13]; // 8.3 name and a terminating zero, no drive or directory
};

static_assert(sizeof(find_t) == 43, "DOS writes 43 bytes into the transfer area");
