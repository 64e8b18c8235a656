// WebAssembly SIMD carriage return dropping, 16 bytes at a time: a block
// without a carriage return is stored as it is, a block with exactly one (the
// usual case in CR LF text: one per line) is closed up with one byte shuffle
// from a table, and a block with more goes byte by byte. The write position
// never passes the read position, so a 16-byte store never reaches unread
// bytes.
#include <wasm_simd128.h>

#include <cstddef>

#include "close_up.h"

size_t drop_carriage_returns_simd128(unsigned char* b, size_t n) {
  const v128_t cr = wasm_i8x16_splat('\r');
  size_t w = 0, r = 0;
  for (; r + 16 <= n; r += 16) {
    v128_t v = wasm_v128_load(b + r);
    unsigned crs = wasm_i8x16_bitmask(wasm_i8x16_eq(v, cr));
    if (crs == 0) {
      wasm_v128_store(b + w, v);
      w += 16;
    } else if ((crs & (crs - 1)) == 0) {
      wasm_v128_store(b + w,
                      wasm_i8x16_swizzle(v, wasm_v128_load(close_up.rows[__builtin_ctz(crs)])));
      w += 15;
    } else {
      w = drop_crs_bytes(b, w, r, r + 16);
    }
  }
  return drop_crs_bytes(b, w, r, n);
}
