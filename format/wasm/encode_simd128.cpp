// WebAssembly SIMD line encoder: four groups (12 bytes to 16 characters) per
// step, four steps per line (the loop of encode_steps.h, which the SSSE3
// encoder shares). Shifts and masks take the place of the multiplies of the
// x86 kernels, which have no WebAssembly form.
#include <wasm_simd128.h>

#include "lines.h"

#include "encode_steps.h"

namespace {

// In a lane [b1 b0 b2 b1] the four 6-bit values stand at bits 10, 4, 22 and
// 16; each is moved to the byte it is written from, in order.
inline v128_t sixbit_values(v128_t l) {
  v128_t c1 = wasm_v128_and(wasm_u32x4_shr(l, 10), wasm_i32x4_splat(0x3f));
  v128_t c2 = wasm_v128_and(wasm_i32x4_shl(l, 4), wasm_i32x4_splat(0x3f00));
  v128_t c3 = wasm_v128_and(wasm_u32x4_shr(l, 6), wasm_i32x4_splat(0x3f0000));
  v128_t c4 = wasm_v128_and(wasm_i32x4_shl(l, 8), wasm_i32x4_splat(0x3f000000));
  return wasm_v128_or(wasm_v128_or(c1, c2), wasm_v128_or(c3, c4));
}

// The character mapping without a branch: ((v - 1) mod 64) + 0x21.
inline v128_t sixbit_chars(v128_t v) {
  v128_t wrapped = wasm_v128_and(wasm_i8x16_sub(v, wasm_i8x16_splat(1)), wasm_i8x16_splat(0x3f));
  return wasm_i8x16_add(wrapped, wasm_i8x16_splat(0x21));
}

struct simd128_step {
  const v128_t from0 = wasm_v128_load(spreads.from[0]), from4 = wasm_v128_load(spreads.from[1]);

  void encode_16(const unsigned char* src, v128_t spread, char* dst) const {
    v128_t lanes = wasm_i8x16_swizzle(wasm_v128_load(src), spread);
    wasm_v128_store(dst, sixbit_chars(sixbit_values(lanes)));
  }
};

} // namespace

void encode_lines_simd128(const unsigned char* src, size_t blocks, char* dst) {
  encode_lines_with<simd128_step>(src, blocks, dst);
}
