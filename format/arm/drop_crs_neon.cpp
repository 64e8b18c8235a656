// NEON carriage return dropping, 16 bytes at a time: a block without a
// carriage return is stored as it is, a block with exactly one (the usual
// case in CR LF text: one per line) is closed up with one table lookup, and
// a block with more goes byte by byte. The write position never passes the
// read position, so a 16-byte store never reaches unread bytes.
#include <arm_neon.h>

#include <cstddef>

#include "neon.h"

NEON_BEGIN
#include "close_up.h"
#include "neon_lanes.h"

namespace {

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
      vst1q_u8(b + w, lookup16(v, vld1q_u8(close_up.rows[first])));
      w += 15;
    } else {
      w = drop_crs_bytes(b, w, r, r + 16);
    }
  }
  return drop_crs_bytes(b, w, r, n);
}

NEON_END
