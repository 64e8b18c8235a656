// Bit layout of one group: three bytes travel as four 6-bit values.
#pragma once

#include "sixbit.h"

struct sixbit_group {
  unsigned char c1, c2, c3, c4;
};

struct byte_group {
  unsigned char c1, c2, c3;
};

constexpr sixbit_group pack_group(const unsigned char* p) {
  return {static_cast<unsigned char>(p[0] >> 2),
          static_cast<unsigned char>(((p[0] << 4) & 0x30) | ((p[1] >> 4) & 0x0F)),
          static_cast<unsigned char>(((p[1] << 2) & 0x3C) | ((p[2] >> 6) & 0x03)),
          static_cast<unsigned char>(p[2] & 0x3F)};
}

// Takes four characters of a data line, each read through char_to_sixbit.
constexpr byte_group unpack_group(const char* p) {
  unsigned v0 = char_to_sixbit(p[0]), v1 = char_to_sixbit(p[1]);
  unsigned v2 = char_to_sixbit(p[2]), v3 = char_to_sixbit(p[3]);
  return {static_cast<unsigned char>(v0 << 2 | v1 >> 4),
          static_cast<unsigned char>(v1 << 4 | v2 >> 2), static_cast<unsigned char>(v2 << 6 | v3)};
}
