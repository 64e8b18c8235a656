// AVX-512 carriage return dropping (with the byte compress of VBMI2), 64
// bytes at a time: the kept bytes are compressed to the front of a register
// and stored at the write position, which never passes the read position.
#include <immintrin.h>

#include <cstddef>

#include "avx512.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(AVX512_TARGET)

size_t drop_carriage_returns_avx512(unsigned char* b, size_t n) {
  const __m512i cr = _mm512_set1_epi8('\r');
  size_t w = 0, r = 0;
  for (; r + 64 <= n; r += 64) {
    __m512i v = _mm512_loadu_si512(b + r);
    __mmask64 keep = _mm512_cmpneq_epi8_mask(v, cr);
    _mm512_storeu_si512(b + w, _mm512_maskz_compress_epi8(keep, v));
    w += size_t(_mm_popcnt_u64(keep));
  }
  if (r < n) {
    __mmask64 tail = (__mmask64{1} << (n - r)) - 1;
    __m512i v = _mm512_maskz_loadu_epi8(tail, b + r);
    __mmask64 keep = _mm512_mask_cmpneq_epi8_mask(tail, v, cr);
    size_t kept = size_t(_mm_popcnt_u64(keep));
    _mm512_mask_storeu_epi8(b + w, (__mmask64{1} << kept) - 1, _mm512_maskz_compress_epi8(keep, v));
    w += kept;
  }
  return w;
}

ZEF_TARGET_END
