// WebAssembly SIMD line decoder: a line is decoded in four registers of 16
// characters (four groups each): the positions the line does not reach are
// zeroed (blank restoration), the 6-bit values joined by shifts and the
// twelve bytes of each register gathered to its front. The steps around
// them are those of decode_steps.h, which the SSSE3 decoder shares.
#include <wasm_simd128.h>

#include "lines.h"
#include "sixbit.h"

#include "decode_steps.h"

namespace {

struct simd128_lanes {
  using reg = v128_t;
  static constexpr size_t width = 16;
  const v128_t lf = wasm_i8x16_splat('\n'), blank = wasm_i8x16_splat(' ');
  const v128_t low6 = wasm_i8x16_splat(0x3f), all = wasm_i8x16_splat(-1);
  const v128_t control_max = wasm_u8x16_splat(text_control_max);
  const v128_t gather = wasm_i8x16_const(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  v128_t index[4]; // the positions each register holds, 0..63

  simd128_lanes() {
    for (int j = 0; j < 4; ++j)
      index[j] =
          wasm_i8x16_add(wasm_i8x16_const(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         wasm_i8x16_splat(static_cast<signed char>(16 * j)));
  }

  static v128_t load(const char* p) { return wasm_v128_load(p); }
  static void store(unsigned char* p, v128_t v) { wasm_v128_store(p, v); }
  unsigned line_feeds(v128_t v) const { return wasm_i8x16_bitmask(wasm_i8x16_eq(v, lf)); }
  unsigned controls(v128_t v) const { return wasm_i8x16_bitmask(wasm_u8x16_le(v, control_max)); }
  v128_t splat(unsigned k) const { return wasm_i8x16_splat(static_cast<signed char>(k)); }
  v128_t below(v128_t count, size_t j) const { return wasm_i8x16_gt(count, index[j]); }

  // 16 characters (four groups) to 12 bytes at the front of the register.
  // Each 16-bit half [v0 v1] becomes v0 * 64 + v1, each 32-bit lane then
  // (v0 * 64 + v1) * 4096 + v2 * 64 + v3: the group's 24 bits, whose bytes
  // stand in the lane's low three bytes in reverse order.
  v128_t decode(v128_t chars, v128_t present) const {
    v128_t values = wasm_v128_and(wasm_v128_and(wasm_i8x16_sub(chars, blank), low6), present);
    v128_t pairs = wasm_v128_or(wasm_v128_and(wasm_i16x8_shl(values, 6), wasm_i16x8_splat(0x0fc0)),
                                wasm_u16x8_shr(values, 8));
    v128_t groups =
        wasm_v128_or(wasm_v128_and(wasm_i32x4_shl(pairs, 12), wasm_i32x4_splat(0xfff000)),
                     wasm_u32x4_shr(pairs, 16));
    return wasm_i8x16_swizzle(groups, gather);
  }
};

} // namespace

size_t decode_lines_simd128(const char* text, size_t len, unsigned char* out, size_t room,
                            size_t* used) {
  return decode_lines_with<register_steps<simd128_lanes>>(text, len, out, room, used);
}

size_t decode_full_lines_simd128(const char* text, size_t len, unsigned char* out, size_t room,
                                 size_t* used) {
  return decode_full_lines_with<register_steps<simd128_lanes>>(text, len, out, room, used);
}
