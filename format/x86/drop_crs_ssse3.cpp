// SSSE3 carriage return dropping, 16 bytes at a time: a block without a
// carriage return is stored as it is, a block with exactly one (the usual
// case in CR LF text: one per line) is closed up with one byte shuffle from a
// table, and a block with more goes byte by byte. The write position never
// passes the read position, so a 16-byte store never reaches unread bytes.
#include <immintrin.h>

#include <cstddef>

#include "ssse3.h"
#include "target_region.h"

ZEF_TARGET_BEGIN(SSSE3_TARGET)
#include "close_up.h"

size_t drop_carriage_returns_ssse3(unsigned char* b, size_t n) {
  const __m128i cr = _mm_set1_epi8('\r');
  size_t w = 0, r = 0;
  for (; r + 16 <= n; r += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + r));
    unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    if (crs == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(b + w), v);
      w += 16;
    } else if ((crs & (crs - 1)) == 0) {
      __m128i rows =
          _mm_load_si128(reinterpret_cast<const __m128i*>(close_up.rows[__builtin_ctz(crs)]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(b + w), _mm_shuffle_epi8(v, rows));
      w += 15;
    } else {
      w = drop_crs_bytes(b, w, r, r + 16);
    }
  }
  return drop_crs_bytes(b, w, r, n);
}

ZEF_TARGET_END
