// NEON line decoder: the structure load of a line's 64 characters splits
// them into the first, second, third and fourth character of each group,
// so that the first line feed, the blank restoration and the joining of
// 6-bit values into bytes are shifts and inserts on whole registers, and
// the three-way interleaving store writes the bytes in their order. Lines
// too near the end of the text for a whole load go to decode_line.
#include <arm_neon.h>

#include "lines.h"
#include "neon.h"
#include "sixbit.h"

NEON_BEGIN
#include "decode_lines.h"
#include "neon_lanes.h"

namespace {

// Place of character j of each group in the line: 4 g + j.
constexpr unsigned char group_places[4][16] = {
    {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60},
    {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45, 49, 53, 57, 61},
    {2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62},
    {3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63}};

struct neon_steps {
  const uint8x16x4_t places = {{vld1q_u8(group_places[0]), vld1q_u8(group_places[1]),
                                vld1q_u8(group_places[2]), vld1q_u8(group_places[3])}};
  const uint8x16_t lf = vdupq_n_u8('\n'), blank = vdupq_n_u8(' '), low6 = vdupq_n_u8(0x3f);
  const uint8x16_t control_max = vdupq_n_u8(text_control_max);
  // All ones in the last lane, which holds places 60 to 63, zero elsewhere.
  const uint8x16_t past_data = vcgeq_u8(places.val[0], vdupq_n_u8(full_line_chars - 3));

  // Written out, so that g++ builds it inside the target region (it would
  // make the implicit one where the driver is instantiated, past the region).
  neon_steps() {}

  // The place of the first line feed among the 64 characters, 0xff when
  // there is none.
  uint8_t first_line_feed(const uint8x16x4_t& c) const {
    uint8x16_t m = vornq_u8(places.val[0], vceqq_u8(c.val[0], lf));
    for (int j = 1; j < 4; ++j)
      m = vminq_u8(m, vornq_u8(places.val[j], vceqq_u8(c.val[j], lf)));
    return min_lane(m);
  }

  // Characters before place k to bytes at dst, every place from k on read as
  // a blank; 48 bytes are stored.
  void store_bytes(const uint8x16x4_t& c, uint8_t k, unsigned char* dst) const {
    const uint8x16_t count = vdupq_n_u8(k);
    uint8x16_t v[4];
    for (int j = 0; j < 4; ++j)
      v[j] = vandq_u8(vandq_u8(vsubq_u8(c.val[j], blank), low6), vcltq_u8(places.val[j], count));
    uint8x16x3_t bytes;
    bytes.val[0] = vsliq_n_u8(vshrq_n_u8(v[1], 4), v[0], 2);
    bytes.val[1] = vsliq_n_u8(vshrq_n_u8(v[2], 2), v[1], 4);
    bytes.val[2] = vsliq_n_u8(v[3], v[2], 6);
    vst3q_u8(dst, bytes);
  }

  // The line feed of a full line is at place 60, and the first.
  bool full_line(const char* chars, unsigned char* dst) const {
    uint8x16x4_t c = vld4q_u8(reinterpret_cast<const uint8_t*>(chars));
    if (first_line_feed(c) != full_line_chars - 3) return false;
    store_bytes(c, 0xff, dst);
    return true;
  }

  // No character up to text_control_max among the 60 data characters:
  // lane 15 of each register, places 60 to 63, is past them.
  bool clean_line(const char* chars, unsigned char* dst) const {
    uint8x16x4_t c = vld4q_u8(reinterpret_cast<const uint8_t*>(chars));
    uint8x16_t above = vcgtq_u8(c.val[0], control_max);
    for (int j = 1; j < 4; ++j)
      above = vandq_u8(above, vcgtq_u8(c.val[j], control_max));
    if (min_lane(vorrq_u8(above, past_data)) != 0xff) return false;
    store_bytes(c, 0xff, dst);
    return true;
  }

  size_t short_line(const char* chars, size_t after, unsigned char* dst) const {
    if (after < reach) return reach;
    uint8x16x4_t c = vld4q_u8(reinterpret_cast<const uint8_t*>(chars));
    uint8_t k = first_line_feed(c);
    if (k == 0xff) return reach;
    store_bytes(c, k, dst);
    return k;
  }
};

} // namespace

size_t decode_lines_neon(const char* text, size_t len, unsigned char* out, size_t room,
                         size_t* used) {
  return decode_lines_with<neon_steps>(text, len, out, room, used);
}

size_t decode_full_lines_neon(const char* text, size_t len, unsigned char* out, size_t room,
                              size_t* used) {
  return decode_full_lines_with<neon_steps>(text, len, out, room, used);
}

NEON_END
