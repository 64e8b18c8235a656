// Reductions and a table lookup across one 16-byte register, written once
// for AArch64 (which has instructions for them) and 32-bit ARM (which works
// on 8-byte halves). Included inside the kernel files' NEON regions: the
// code is in an unnamed namespace, so each file compiles its own copy (see
// decode_lines.h).
#pragma once

namespace {

// The smallest byte of v.
inline uint8_t min_lane(uint8x16_t v) {
#if defined(__aarch64__)
  return vminvq_u8(v);
#else
  uint8x8_t m = vpmin_u8(vget_low_u8(v), vget_high_u8(v));
  m = vpmin_u8(m, m);
  m = vpmin_u8(m, m);
  return vget_lane_u8(vpmin_u8(m, m), 0);
#endif
}

// The largest byte of v.
inline uint8_t max_lane(uint8x16_t v) {
#if defined(__aarch64__)
  return vmaxvq_u8(v);
#else
  uint8x8_t m = vpmax_u8(vget_low_u8(v), vget_high_u8(v));
  m = vpmax_u8(m, m);
  m = vpmax_u8(m, m);
  return vget_lane_u8(vpmax_u8(m, m), 0);
#endif
}

// Byte i of the result is byte index[i] of table, or zero when index[i] is
// past 15.
inline uint8x16_t lookup16(uint8x16_t table, uint8x16_t index) {
#if defined(__aarch64__)
  return vqtbl1q_u8(table, index);
#else
  uint8x8x2_t t = {{vget_low_u8(table), vget_high_u8(table)}};
  return vcombine_u8(vtbl2_u8(t, vget_low_u8(index)), vtbl2_u8(t, vget_high_u8(index)));
#endif
}

// The place of the first byte of v equal to c, 0xff when there is none.
// index holds each byte's place.
inline uint8_t first_equal(uint8x16_t v, uint8_t c, uint8x16_t index) {
  return min_lane(vornq_u8(index, vceqq_u8(v, vdupq_n_u8(c))));
}

} // namespace
