// NEON carriage return dropping, 16 bytes at a time: a block without a
// carriage return is stored as it is, a block with exactly one (the usual
// case in CR LF text: one per line) is closed up with one table lookup, and
// a block with more goes byte by byte. The write position never passes the
// read position, so a 16-byte store never reaches unread bytes.
#include <arm_neon.h>

#include <cstddef>

#include "neon.h"

NEON_BEGIN
#include "neon_lanes.h"

namespace {

// Row i moves bytes i+1..15 one place down, over byte i (the last byte is
// anything: the next store covers it).
struct close_up_table {
  alignas(16) unsigned char rows[16][16];
};

constexpr close_up_table make_table() {
  close_up_table t{};
  for (unsigned i = 0; i < 16; ++i)
    for (unsigned j = 0; j < 16; ++j)
      t.rows[i][j] = static_cast<unsigned char>(j < i ? j : j + 1 < 16 ? j + 1 : 15);
  return t;
}

constexpr close_up_table table = make_table();
constexpr unsigned char places[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace

size_t drop_carriage_returns_neon(unsigned char* b, size_t n) {
  const uint8x16_t cr = vdupq_n_u8('\r'), index = vld1q_u8(places);
  size_t w = 0, r = 0;
  for (; r + 16 <= n; r += 16) {
    uint8x16_t v = vld1q_u8(b + r);
    uint8x16_t crs = vceqq_u8(v, cr);
    if (max_lane(crs) == 0) {
      vst1q_u8(b + w, v);
      w += 16;
      continue;
    }
    // The first carriage return's place, and the last one's.
    uint8_t first = min_lane(vornq_u8(index, crs)), last = max_lane(vandq_u8(index, crs));
    if (first == last) {
      vst1q_u8(b + w, lookup16(v, vld1q_u8(table.rows[first])));
      w += 15;
    } else {
      for (size_t k = r; k < r + 16; ++k)
        if (b[k] != '\r') b[w++] = b[k];
    }
  }
  for (; r < n; ++r)
    if (b[r] != '\r') b[w++] = b[r];
  return w;
}

NEON_END
