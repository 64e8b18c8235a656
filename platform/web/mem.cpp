// memchr for the web backend. The stream layer runs it over whole buffers to
// find line ends, so the SIMD build scans 16 bytes a step.
#include <cstddef>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

extern "C" void* memchr(const void* s, int c, size_t n) {
  auto* p = static_cast<const unsigned char*>(s);
  unsigned char want = static_cast<unsigned char>(c);
  size_t k = 0;
#if defined(__wasm_simd128__)
  const v128_t target = wasm_i8x16_splat(static_cast<signed char>(want));
  for (; k + 16 <= n; k += 16) {
    unsigned hits = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(p + k), target));
    if (hits) return const_cast<unsigned char*>(p + k + __builtin_ctz(hits));
  }
#endif
  for (; k < n; ++k)
    if (p[k] == want) return const_cast<unsigned char*>(p + k);
  return nullptr;
}
