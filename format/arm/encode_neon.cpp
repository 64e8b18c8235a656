// NEON line encoder. The structure loads split the bytes into the first,
// second and third byte of each group, so the four 6-bit values come out
// of shifts on whole registers, and the four-way interleaving store writes
// them as characters in their order. A line's 15 groups go as 16 (reading
// the next block's first three bytes and writing the next line's first two
// characters, both rewritten in turn) except on the last line, which goes
// as two overlapping runs of 8 groups, so that nothing is read or written
// outside the blocks.
#include <arm_neon.h>

#include "lines.h"
#include "neon.h"

NEON_BEGIN

namespace {

// ((v - 1) mod 64) + 0x21: zero becomes "`", 1..63 become "!".."_".
inline uint8x16_t to_chars(uint8x16_t v) {
  return vaddq_u8(vandq_u8(vsubq_u8(v, vdupq_n_u8(1)), vdupq_n_u8(0x3f)), vdupq_n_u8(0x21));
}

inline uint8x8_t to_chars(uint8x8_t v) {
  return vadd_u8(vand_u8(vsub_u8(v, vdup_n_u8(1)), vdup_n_u8(0x3f)), vdup_n_u8(0x21));
}

// 16 groups: 48 bytes to 64 characters.
inline void encode_16(const unsigned char* src, char* dst) {
  uint8x16x3_t in = vld3q_u8(src);
  const uint8x16_t low6 = vdupq_n_u8(0x3f);
  uint8x16x4_t out;
  out.val[0] = to_chars(vshrq_n_u8(in.val[0], 2));
  out.val[1] = to_chars(vandq_u8(vsriq_n_u8(vshlq_n_u8(in.val[0], 4), in.val[1], 4), low6));
  out.val[2] = to_chars(vandq_u8(vsriq_n_u8(vshlq_n_u8(in.val[1], 2), in.val[2], 6), low6));
  out.val[3] = to_chars(vandq_u8(in.val[2], low6));
  vst4q_u8(reinterpret_cast<uint8_t*>(dst), out);
}

// 8 groups: 24 bytes to 32 characters.
inline void encode_8(const unsigned char* src, char* dst) {
  uint8x8x3_t in = vld3_u8(src);
  const uint8x8_t low6 = vdup_n_u8(0x3f);
  uint8x8x4_t out;
  out.val[0] = to_chars(vshr_n_u8(in.val[0], 2));
  out.val[1] = to_chars(vand_u8(vsri_n_u8(vshl_n_u8(in.val[0], 4), in.val[1], 4), low6));
  out.val[2] = to_chars(vand_u8(vsri_n_u8(vshl_n_u8(in.val[1], 2), in.val[2], 6), low6));
  out.val[3] = to_chars(vand_u8(in.val[2], low6));
  vst4_u8(reinterpret_cast<uint8_t*>(dst), out);
}

inline void frame_line(char* dst) {
  dst[0] = full_line_count;
  dst[full_line_chars - 2] = section_line_end[0];
  dst[full_line_chars - 1] = section_line_end[1];
}

} // namespace

void encode_lines_neon(const unsigned char* src, size_t blocks, char* dst) {
  if (blocks == 0) return;
  for (size_t b = 0; b + 1 < blocks; ++b, src += line_bytes, dst += full_line_chars) {
    encode_16(src, dst + 1);
    frame_line(dst);
  }
  encode_8(src, dst + 1);       // groups 0..7
  encode_8(src + 21, dst + 29); // groups 7..14, overlapping one
  frame_line(dst);
}

NEON_END
