// The fuzz targets run one input at a time and never search a directory, so
// this backend defines no search functions; the record exists because
// backend.h names it.
#pragma once

#include <cstdint>

struct find_t {
  unsigned char attrib;
  uint16_t wr_time;
  uint16_t wr_date;
  uint32_t size;
  char name[13];
};
