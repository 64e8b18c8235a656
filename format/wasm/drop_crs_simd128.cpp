// WebAssembly SIMD carriage return dropping, 16 bytes at a time: a block
// without a carriage return is stored as it is, a block with exactly one (the
// usual case in CR LF text: one per line) is closed up with one byte shuffle
// from a table, and a block with more goes byte by byte. The write position
// never passes the read position, so a 16-byte store never reaches unread
// bytes.
#include <wasm_simd128.h>

#include <cstddef>

namespace {

// Row i moves bytes i+1..15 one place down, over byte i; the index 0x80
// reads as zero.
struct close_up_table {
  alignas(16) unsigned char rows[16][16];
};

constexpr close_up_table make_table() {
  close_up_table t{};
  for (unsigned i = 0; i < 16; ++i)
    for (unsigned j = 0; j < 16; ++j)
      t.rows[i][j] = static_cast<unsigned char>(j < i ? j : j + 1 < 16 ? j + 1 : 0x80);
  return t;
}

constexpr close_up_table table = make_table();

} // namespace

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
      wasm_v128_store(b + w, wasm_i8x16_swizzle(v, wasm_v128_load(table.rows[__builtin_ctz(crs)])));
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
